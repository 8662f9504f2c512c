#include "cli.h"

int main(int argc, char** argv) { return pw::run(argc, argv); }
