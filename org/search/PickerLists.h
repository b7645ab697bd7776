#pragma once

// The lists behind the dialogs' type-ahead pickers: the statement that reads a list's rows and the column
// layout the picker shows them in ("id,0,0;单位,100,0": caption, width in percent, alignment). The picker
// runs the statement itself, on a worker, when its list first opens.
namespace search {

struct PickerList {
    const char* statement;
    const char* columns;
};

// Every unit and person with its archive number.
inline constexpr PickerList kUnitsAndPersons{"select id,mc,dabh from ad01", "id,0,0;姓名/单位,60,0;档案编号,40,0"};
// The same with the unit a person works in, as the home panel shows it.
inline constexpr PickerList kUnitsAndPersonsWithWorkplace{"select id,mc,dabh,dw from ad01",
                                                          "id,0,0;姓名/单位,35,0;档案编号,15,0;单位,50,0"};
// The units only.
inline constexpr PickerList kUnits{"select id,mc from ad01 where lx=0", "id,0,0;单位,100,0"};

// The values the records hold in one field, each once: the choices of the search conditions.
inline constexpr PickerList kWorkplaceValues{"select distinct dw from ad01", "单位,100,0"};
inline constexpr PickerList kRankValues{"select distinct zj from ad01", "职级,100,0"};
inline constexpr PickerList kPostValues{"select distinct zw from ad01", "职务,100,0"};
inline constexpr PickerList kStateValues{"select distinct zt from ad01", "在职状态,100,0"};
inline constexpr PickerList kEducationValues{"select distinct xl from ad01", "学历,100,0"};
inline constexpr PickerList kPoliticsValues{"select distinct zzmm from ad01", "政治面貌,100,0"};

} // namespace search
