#include "run.h"

int main(int argc, char** argv) {
  return genlist::run_main(argc, argv);
}
