#include "command_line.h"

#include "local_service.h"

namespace parcelwise {

CommandLine parse_command_line(std::span<const std::string_view> arguments, bool test_build) {
  CommandLine line;
  for (const std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::help;
    } else if (argument == "--version") {
      if (line.action == CommandLine::Action::run) line.action = CommandLine::Action::version;
    } else if (test_build && argument == "--automation") {
      line.options.automation = true;
    } else if (test_build && argument == "--fail-description") {
      line.options.fail_description = true;
    } else if (test_build && argument == "--ready-probe=print") {
      line.options.ready_probe = LaunchOptions::ReadyProbe::print;
    } else if (test_build && argument == "--ready-probe=exit") {
      line.options.ready_probe = LaunchOptions::ReadyProbe::exit;
    } else if (test_build && argument == "--ready-probe=painted-print") {
      line.options.ready_probe = LaunchOptions::ReadyProbe::painted_print;
    } else if (test_build && argument == "--ready-probe=painted-exit") {
      line.options.ready_probe = LaunchOptions::ReadyProbe::painted_exit;
    } else if (constexpr std::string_view answers = "--file-dialog-answers=";
               test_build && argument.starts_with(answers) && argument.size() > answers.size()) {
      line.options.file_dialog_answers = std::string(argument.substr(answers.size()));
    } else {
      // Nothing is opened from the command line: a file or an address given
      // here would otherwise be dropped without a word.
      line.action = CommandLine::Action::refuse;
      line.refusal = std::string(argument.starts_with("-") ? "unknown option \"" : "unexpected argument \"") +
                     std::string(argument) + "\"";
      return line;
    }
  }
  return line;
}

std::string usage_text(const Identity& identity, std::string_view service_origin, bool test_build) {
  std::string text = "usage: " + identity.package_name + " [--help | --version]\n\n" + identity.description +
                     ".\nOpens the " + identity.product_name + " window; its listing service is " +
                     std::string(service_origin) + ".\n";
  if (local_service_endpoint(service_origin)) {
    text += "When nothing answers there, " + identity.product_name + " starts " + std::string(service_program_name) +
            " on the store in\n"
            "$XDG_DATA_HOME/parcelwise (by default ~/.local/share/parcelwise) and stops it when the\n"
            "last window closes. " +
            std::string(demo_data_variable) + "=1 fills a new, empty store with demo data.\n";
  }
  text +=
      "A service that asks for an access token gets the one in $XDG_CONFIG_HOME/parcelwise/token\n"
      "(by default ~/.config/parcelwise/token), a file readable by its owner alone.\n";
  text +=
      "\n"
      "  --help       show this text\n"
      "  --version    show the version\n";
  if (test_build) {
    text +=
        "\n"
        "Test build:\n"
        "  --automation          let WebDriver drive the window\n"
        "  --fail-description    make building the description fail\n"
        "  --ready-probe=print   print \"page ready\" once the first page's DOM is ready\n"
        "  --ready-probe=exit    exit at that moment\n"
        "  --ready-probe=painted-print, --ready-probe=painted-exit\n"
        "                        the same once the Dashboard's figures are painted\n"
        "                        (exit status 3 when they are the sample data)\n"
        "  --file-dialog-answers=FILE\n"
        "                        answer each save or open dialog with the path written\n"
        "                        in FILE (an empty file cancels), instead of showing it\n";
  }
  return text;
}

}  // namespace parcelwise
