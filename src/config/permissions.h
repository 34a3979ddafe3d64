#pragma once
// Permission manifests and the grant table of the application context.
namespace velquin::config {

struct Permissions {};

}  // namespace velquin::config
