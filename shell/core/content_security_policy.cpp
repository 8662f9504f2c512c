#include "content_security_policy.h"

#include <algorithm>
#include <vector>

namespace parcelwise {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    const auto end = policy.find(';');
    const std::string_view piece = trim(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
    if (piece.empty()) continue;  // a stray ";" adds no directive

    Directive directive;
    std::string_view rest = piece;
    while (!rest.empty()) {
      const auto space = rest.find(' ');
      const std::string_view part = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
      if (part.empty()) continue;
      if (directive.name.empty()) {
        directive.name = part;
      } else {
        directive.sources.emplace_back(part);
      }
    }
    directives.push_back(std::move(directive));
  }
  return directives;
}

void merge_hashes(std::vector<Directive>& directives, std::string_view name,
                  std::span<const std::string_view> hash_sources) {
  if (hash_sources.empty()) return;
  auto directive = std::find_if(directives.begin(), directives.end(),
                                [&](const Directive& d) { return d.name == name; });
  if (directive == directives.end()) {
    directives.push_back(Directive{std::string(name), {}});
    directive = directives.end() - 1;
  }
  auto& sources = directive->sources;
  // Hash sources alone would shut out the page's own files.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  sources.insert(sources.end(), hash_sources.begin(), hash_sources.end());
}

}  // namespace

std::string configured_content_security_policy(std::string_view service_origin) {
  std::string policy = "default-src 'self'; connect-src 'self' ";
  policy += service_origin;
  // Stored photos come from the service, which may be a plain-http one on
  // this machine; it is the only http origin images may come from.
  policy += "; img-src 'self' data: https: ";
  policy += service_origin;
  policy += "; style-src 'self' 'unsafe-inline'; script-src 'self'";
  return policy;
}

std::string content_security_policy_header(std::string_view configured,
                                           std::span<const std::string_view> script_hash_sources,
                                           std::span<const std::string_view> style_hash_sources) {
  std::vector<Directive> directives = parse(configured);
  merge_hashes(directives, "script-src", script_hash_sources);
  merge_hashes(directives, "style-src", style_hash_sources);

  std::string header;
  for (const Directive& directive : directives) {
    if (!header.empty()) header += "; ";
    header += directive.name;
    for (const std::string& source : directive.sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

}  // namespace parcelwise
