#include "config/configuration.h"

#include "common/failure.h"
#include "config/config_check.h"

namespace config {

Configuration read_configuration(common::Json document) {
  if (document.is_null()) document = common::Json::object();
  if (!document.is_object())
    throw common::Fatal(common::FailureKind::kForm, "配置文件的内容应为JSON对象");
  Configuration configuration;
  validate_config(document, configuration.category_mapping);
  configuration.settings = read_settings(document, configuration.category_mapping);
  return configuration;
}

}  // namespace config
