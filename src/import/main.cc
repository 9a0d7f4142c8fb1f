// genlist-import: converts a GEDCOM file into genlist's data file.
#include "import/import_main.h"

int main(int argc, char** argv) {
  return genlist::import::import_main(argc, argv);
}
