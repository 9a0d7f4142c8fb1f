// genlist-import: converts a GEDCOM file into genlist's data file.
#include "common/start_up.h"
#include "import/import_main.h"

int main(int argc, char** argv) {
  genlist::start_up();
  return genlist::import::import_main(argc, argv);
}
