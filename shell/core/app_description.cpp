#include "app_description.h"

#include <stdexcept>

#include "core/build_settings.h"
#include "content_security_policy.h"

namespace parcelwise {

Identity app_identity() {
  return Identity{
      .product_name = "Parcelwise",
      .version = build_settings::version,
      .identifier = "com.brackwater.pwise",
      .package_name = "parcelwise",
      .description = "Parcelwise - Marketplace Listing Management",
      .authors = {"you"},
  };
}

AppDescription build_app_description() {
  AppDescription description;
  description.identity = app_identity();
  description.window = WindowSettings{
      .label = "main",
      .title = "Parcelwise | Meridex",
      .width = 1280,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .resizable = true,
      .centred = false,
      .start_path = "/",
  };
  description.origin = AppOrigin{.scheme = "pwise", .host = "app"};
  description.service_origin = build_settings::service_origin;

  const EmbeddedFrontEnd& front_end = embedded_front_end();
  if (front_end.assets.empty()) throw std::runtime_error("the embedded front end holds no files");
  description.assets = front_end.assets;

  auto& security = description.security;
  security.configured_policy = configured_content_security_policy(description.service_origin);
  security.script_hash_sources.assign(front_end.script_hash_sources.begin(),
                                      front_end.script_hash_sources.end());
  security.page_header = content_security_policy_header(
      security.configured_policy, security.script_hash_sources, security.style_hash_sources);

  constexpr int icon_size = 32;
  const auto icon = embedded_window_icon();
  if (icon.size() != icon_size * icon_size * 4) {
    throw std::runtime_error("the embedded window icon is not 32 x 32 RGBA");
  }
  description.icon = WindowIcon{icon_size, icon_size, icon};
  return description;
}

}  // namespace parcelwise
