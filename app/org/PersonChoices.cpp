/*
 * Supplies the fixed choice lists of the form: the lists that never vary are built on first use
 * and returned by reference, while those that depend on the edition are built anew for each call.
 */
#include "app/org/PersonChoices.h"

namespace persons {

// The static list lives until the program ends, so callers may keep the reference.
const std::vector<std::string>& SexChoices() {
    static const std::vector<std::string> choices = {"男", "女"};
    return choices;
}

const std::vector<std::string>& StateChoices() {
    static const std::vector<std::string> choices = {"在职", "调离", "离职", "退休"};
    return choices;
}

const std::vector<std::string>& EducationChoices() {
    static const std::vector<std::string> choices = {
        "博士研究生", "硕士研究生", "在职研究生", "大学本科", "大专", "大学普通班", "第二学士学位班",
        "中等专科",   "职业高中",   "技工学校",   "普通高中", "初中", "小学",       "其他"};
    return choices;
}

const std::vector<std::string>& NationChoices() {
    static const std::vector<std::string> choices = {
        "汉族",   "满族",     "藏族",   "怒族",   "仡佬族", "朝鲜族",   "撒拉族", "东乡族", "白族",     "羌族",
        "壮族",   "阿昌族",   "珞巴族", "塔吉克", "景颇族", "侗族",     "畲族",   "回族",   "保安族",   "毛南族",
        "塔塔尔", "德昂族",   "京族",   "水族",   "独龙族", "布朗族",   "仫佬族", "土家族", "赫哲族",   "黎族",
        "土族",   "鄂伦春",   "基诺族", "门巴族", "锡伯族", "维吾尔族", "佤族",   "俄罗斯", "拉祜族",   "蒙古族",
        "裕固族", "乌孜别克", "傣族",   "瑶族",   "鄂温克", "布依族",   "纳西族", "哈尼族", "柯尔克孜", "苗族",
        "彝族",   "高山族",   "傈僳族", "普米族", "哈萨克", "达斡尔"};
    return choices;
}

// Edition 8 has eleven entries and the others thirteen, with different wording for the same party,
// so a text from one list may be absent from the other.
std::vector<std::string> PoliticalChoices(int edition) {
    if (edition == 8) {
        return {"中共党员", "中共预备党员", "共青团员", "民革", "民盟",      "民建",
                "民进",     "农工",         "致公",     "九三", "无党派人士"};
    }
    return {"中共党员", "中共预备党员", "共青团员", "民革", "民建",           "民进", "民盟",
            "九三学社", "农工党",       "致公党",   "台盟", "无党派民主人士", "群众"};
}

// Edition 8 ignores unitForm and gives fourteen ranks. Otherwise the person form gets 10 + 2 + 3 +
// 1 = 16 entries and the unit form 10 + 3 = 13.
std::vector<std::string> RankChoices(int edition, bool unitForm) {
    if (edition == 8) {
        return {"厅局级正职",   "厅局级副职", "县处级正职", "县处级副职", "副县级正职", "副县级副职", "正县级调研员",
                "副县级调研员", "乡科级正职", "乡科级副职", "主任科员",   "副主任科员", "科员",       kCustomRank};
    }
    std::vector<std::string> ranks = {"厅局级正职", "厅局级副职", "县处级正职", "县处级副职", "副县级正职",
                                      "副县级副职", "乡科级正职", "乡科级副职", "正科级",     "副科级"};
    // Inserted at this point so that the two grades stand before the lower ones added next.
    if (!unitForm) {
        ranks.insert(ranks.end(), {"主任科员", "副主任科员"});
    }
    ranks.insert(ranks.end(), {"科员", "办事员", "未定职公务员"});
    if (!unitForm) {
        ranks.push_back(kCustomRank);
    }
    return ranks;
}

} // namespace persons
