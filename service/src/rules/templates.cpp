#include "rules/templates.h"

namespace pw {

ListingTemplate edit_template(ListingTemplate t, const TemplateChanges& c, Millis now) {
  if (c.name) t.name = *c.name;
  if (c.marketplace) t.marketplace = *c.marketplace;
  if (c.title_template) t.title_template = *c.title_template;
  if (c.description_template) t.description_template = *c.description_template;
  if (c.default_shipping_price) t.default_shipping_price = *c.default_shipping_price;
  if (c.default_handling_time) t.default_handling_time = *c.default_handling_time;
  if (c.default_format) t.default_format = *c.default_format;
  if (c.default_condition) t.default_condition = *c.default_condition;
  if (c.best_offer_enabled) t.best_offer_enabled = *c.best_offer_enabled;
  if (c.is_active) t.is_active = *c.is_active;
  if (c.category_name) t.category_name = *c.category_name;
  t.updated_at = now;
  return t;
}

ListingTemplate toggle_template_active(ListingTemplate t, Millis now) {
  t.is_active = !t.is_active;
  t.updated_at = now;
  return t;
}

}  // namespace pw
