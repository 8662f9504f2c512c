// Starts and stops the suites' throwaway PostgreSQL cluster around a CTest
// run: "start FILE" writes the cluster's folder into FILE, "stop FILE"
// stops that cluster by its PID and removes it.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "pg_cluster.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pw-test-pg-cluster start|stop FILE\n";
    return 2;
  }
  const std::string command = argv[1];
  const std::string file = argv[2];
  try {
    if (command == "start") {
      // A cluster left by an interrupted run goes first.
      if (std::ifstream previous(file); previous) {
        std::string folder;
        std::getline(previous, folder);
        if (!folder.empty()) pw::test::pg_cluster::stop(folder);
      }
      const std::string folder = pw::test::pg_cluster::start();
      std::ofstream(file) << folder << "\n";
      std::cout << "cluster in " << folder << "\n";
      return 0;
    }
    if (command == "stop") {
      std::string folder;
      if (std::ifstream in(file); in) std::getline(in, folder);
      if (!folder.empty()) pw::test::pg_cluster::stop(folder);
      std::filesystem::remove(file);
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "pw-test-pg-cluster: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: pw-test-pg-cluster start|stop FILE\n";
  return 2;
}
