// pw-ebay-simulator: the eBay simulator as a program of its own, for the
// browser suites and the benches. It answers on 127.0.0.1 until SIGTERM or
// SIGINT.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ebay_simulator.h"

namespace {

int usage() {
  std::cerr << "usage: pw-ebay-simulator [--port N] [--token-seconds S]\n";
  return 2;
}

bool readNumber(const char* text, long long min, long long max, long long& out) {
  char* end = nullptr;
  const auto value = std::strtoll(text, &end, 10);
  if (!end || *end != '\0' || end == text || value < min || value > max) return false;
  out = value;
  return true;
}

int run(int argc, char** argv) {
  pw::testing::EbaySimulatorOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    long long value = 0;
    if (flag == "--port" && i + 1 < argc && readNumber(argv[i + 1], 0, 65535, value)) {
      options.port = static_cast<std::uint16_t>(value);
      ++i;
    } else if (flag == "--token-seconds" && i + 1 < argc && readNumber(argv[i + 1], 0, 31536000, value)) {
      options.accessTokenLifetime = std::chrono::seconds(value);
      ++i;
    } else {
      return usage();
    }
  }
  // The signals are waited for, not handled: block them before the server's
  // threads start so that none of them takes one.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    pw::testing::EbaySimulator simulator(options);
    std::cout << "listening on " << simulator.baseUrl() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
  } catch (const std::exception& e) {
    std::cerr << "pw-ebay-simulator: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
