// The program genlist: all of its work is run control's, over the command line.
#include "common/start_up.h"
#include "genlist/run.h"

int main(int argc, char** argv) {
  genlist::start_up();
  return genlist::run_main(argc, argv);
}
