// The program genlist: all of its work is run control's, over the command line.
#include "genlist/run.h"

int main(int argc, char** argv) {
  return genlist::run_main(argc, argv);
}
