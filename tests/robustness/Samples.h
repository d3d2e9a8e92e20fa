#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportRows.h"
#include "register/Record.h"

namespace robustness {

// A register of `count` records whose texts carry `tag`, so that two samples never share a
// byte pattern; each description is about `descriptionBytes` long.
reg::RegisterImage SampleImage(int count, std::string_view tag, std::size_t descriptionBytes = 64);

// Export rows in date order (latest first), tagged the same way.
std::vector<exporter::ExportRow> SampleRows(int count, std::string_view tag, std::size_t descriptionBytes = 64);

}  // namespace robustness
