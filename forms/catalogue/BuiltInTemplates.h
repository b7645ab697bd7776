#pragma once

#include <string>
#include <string_view>

// The built-in form templates: each form name with its fixed template id.
namespace templates {

inline constexpr const char* kMainVolumeId = "TMP01000-0000-0000-0000-000000LZDAZJ";
inline constexpr const char* kPetitionsId = "TMP02000-0000-0000-0000-000XFDCCLQKB";
inline constexpr const char* kAccountabilityId = "TMP04000-0000-0000-0000-00000LZTHQKB";
// The penalty record: entered in a dialog, no electronic form, not in the built-in table.
inline constexpr const char* kPenaltyRecordId = "TMP00000-0000-0000-0000-0000000SCFQK";

inline constexpr const char* kMainVolumeName = "领导干部廉政档案正卷";
inline constexpr const char* kAllTemplates = "所有模板";

struct BuiltInTemplate {
    const char* name;
    const char* id;
};

// The table in its search order.
const BuiltInTemplate* BuiltInTemplateTable(std::size_t& count);

} // namespace templates
