#include "run.h"

int main(int argc, char** argv) {
  parcelwise::read_command_line(argc, argv);
  parcelwise::run();
}
