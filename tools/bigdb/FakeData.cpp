/*
 * Draws made-up persons and texts from fixed word lists, with one seeded generator behind every
 * choice. Number makes the draws, and Chance, Pick and the larger methods go through it, so
 * adding, removing or reordering a call shifts the data drawn after it. Person builds a whole
 * record from the smaller methods and derives several fields from one birth date, so that they
 * agree. Besides the generator, the object remembers the identity numbers it has given out and the
 * last archive number.
 */
#include "tools/bigdb/FakeData.h"

#include "tools/bigdb/BigDatabase.h"

#include <cstdio>

namespace bigdb {
namespace {

// Characters of UTF-8 text, one string each.
std::vector<std::string> Characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte gives the length: 王 starts with 0xE7, which is below 0xF0, so three bytes
        // are taken. The text must be valid UTF-8, as a stray continuation byte would count as the
        // start of a two-byte character.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

const std::vector<std::string>& Surnames() {
    static const std::vector<std::string> list = Characters(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢"
        "姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    return list;
}

// No given name holds "长" or "卷": the reserved name stays unique.
const std::vector<std::string>& GivenCharacters() {
    static const std::vector<std::string> list =
        Characters("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志海燕晓东红梅玉春文博涵宇轩浩然思远嘉怡雨"
                   "欣俊振德永立新卫云鹏飞斌宏亮婷雪琳颖慧佳瑞祥福荣生成林峰波辉鑫磊凯旭晨阳光庆丰");
    return list;
}

// Syllables of transcribed names; none of them holds "长" or "卷".
const std::vector<std::string>& Syllables() {
    static const std::vector<std::string> list =
        Characters("阿卜杜热合曼买提艾力江古丽依汗尼亚孜吾斯巴图格日勒扎西达娃次仁拉姆克木尔哈萨别克努然普");
    return list;
}

const std::vector<std::string> kLeadingGrades = {"厅局级正职", "厅局级副职", "县处级正职", "县处级副职", "乡科级正职",
                                                 "乡科级副职", "正科级",     "副科级",     "主任科员",   "副主任科员"};
// The empty entry gives a junior person with no grade at all.
const std::vector<std::string> kJuniorGrades = {"科员", "办事员", ""};
const std::vector<std::string> kPosts = {"主任",   "副主任", "处长",   "副处长", "科长",
                                         "副科长", "调研员", "纪检员", "审理员", "监察员"};
// Repeated entries act as weights for Pick: 大学 fills three of the six places, so about half the
// persons get it.
const std::vector<std::string> kEducation = {"研究生", "大学", "大学", "大学", "大专", "中专"};
const std::vector<std::string> kParty = {"中共党员", "中共党员", "中共党员", "中共党员",
                                         "中共党员", "群众",     "民主党派"};
const std::vector<std::string> kPeoples = {"汉族", "汉族", "汉族", "汉族", "汉族",
                                           "汉族", "回族", "满族", "壮族", "蒙古族"};
const std::vector<std::string> kPlaces = {"北京",     "江苏南京", "湖北武汉", "四川成都", "浙江杭州",
                                          "山东济南", "河南郑州", "湖南长沙", "广东广州", "陕西西安"};
const std::vector<std::string> kStreets = {"市府路", "人民路",   "解放大道", "建设路",
                                           "中山路", "江北大道", "滨江路",   "光明街"};
// Six digits each; IdCard relies on this to reach 17 digits before the check character.
const std::vector<std::string> kRegions = {"110101", "310104", "420102", "440106",
                                           "510107", "320102", "330106", "370102"};

// None of these holds kSearchedWord, so Text brings that word in only through its searched
// sentence.
const std::vector<std::string> kSentences = {
    "认真学习贯彻党的路线方针政策，严格遵守政治纪律和政治规矩。",
    "落实党风廉政建设责任制，层层签订责任书，明确责任分工。",
    "坚持民主集中制原则，重大事项集体研究决定，不搞一言堂。",
    "严格执行中央八项规定精神，坚决反对形式主义、官僚主义、享乐主义和奢靡之风。",
    "按规定如实报告个人有关事项，未发现瞒报漏报情况。",
    "本人及配偶、子女未在本人管辖的业务范围内从事经商办企业活动。",
    "认真开展廉政风险点排查，完善防控措施，建立健全内控制度。",
    "加强对分管部门干部的日常教育管理监督，做到早提醒、早纠正。",
    "严格执行公务接待、公务用车和办公用房管理规定。",
    "年度考核材料，民主生活会发言提纲，个人有关事项报告。",
    "深入基层调查研究，帮助解决群众反映强烈的突出问题。",
    "对照检查存在的问题，制定整改措施，明确整改时限。",
    "自觉接受组织监督和群众监督，主动听取意见和建议。",
    "廉洁从政，秉公用权，不利用职务之便为他人谋取利益。",
};

} // namespace

int FakeData::Number(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

// With 0 this is never true and with 100 always, because the draw starts at 1.
bool FakeData::Chance(int percent) {
    return Number(1, 100) <= percent;
}

std::string FakeData::Name() {
    std::string name = Pick(Surnames()) + Pick(GivenCharacters());
    if (Chance(70)) {
        name += Pick(GivenCharacters());
    }
    return name;
}

std::string FakeData::LongName() {
    const int length = Number(18, 24);
    // Keeps at least six syllables on both sides of the dot, which counts towards the length: 18
    // characters allow positions 6 to 11.
    const int dot = Number(6, length - 7);
    std::string name;
    for (int i = 0; i < length; ++i) {
        name += i == dot ? std::string("·") : Pick(Syllables());
    }
    return name;
}

std::string FakeData::Date(int firstYear, int lastYear) {
    char text[16];
    // Days stop at 28 so that every month, February included, has the date.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Number(firstYear, lastYear), Number(1, 12), Number(1, 28));
    return text;
}

std::string FakeData::IdCard(const std::string& birth) {
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr const char* kCheck = "10X98765432";
    for (;;) {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%03d", Number(0, 999));
        std::string body = Pick(kRegions) + birth + sequence;
        int sum = 0;
        for (int i = 0; i < 17; ++i) {
            // Each of the 17 digits is multiplied by its weight, and the remainder of the sum by
            // 11 picks the check character: a sum of 94 leaves 6 and gives '6', while a remainder
            // of 2 gives 'X'. This needs birth to be exactly eight digits.
            sum += (body[static_cast<std::size_t>(i)] - '0') * kWeights[i];
        }
        body += kCheck[sum % 11];
        // A number already given is drawn again. One birth date has 8 regions times 1000
        // sequences, so 8000 numbers at most, and the loop can end only while one of them is free.
        if (m_idCards.insert(body).second) {
            return body;
        }
    }
}

OrgNode FakeData::Person(const std::string& unitName, bool junior) {
    OrgNode node;
    node.LX = 1;
    node.MC = Name();
    const int year = Number(1958, 1990);
    const int month = Number(1, 12);
    const int day = Number(1, 28);
    char birth[16];
    std::snprintf(birth, sizeof birth, "%04d%02d%02d", year, month, day);
    char typed[16];
    std::snprintf(typed, sizeof typed, "%04d.%02d", year, month);
    node.CSRQ = typed;
    node.SFZ = IdCard(birth);
    // Index 16 is the last digit of the sequence, odd for 男 and even for 女, so the record agrees
    // with its own number.
    node.XB = ((node.SFZ[16] - '0') % 2 == 1) ? "男" : "女";
    node.ZT =
        Chance(90) ? kStateInService : Pick(std::vector<std::string>{kStateRetired, kStateTransferred, kStateLeft});
    node.XL = Pick(kEducation);
    node.ZZMM = Pick(kParty);
    node.MZ = Pick(kPeoples);
    node.ZJ = junior ? Pick(kJuniorGrades) : Pick(kLeadingGrades);
    // Counted from the birth year, so it falls 20 to 24 years later: 1970 gives 1990 to 1994.
    std::snprintf(typed, sizeof typed, "%04d.%02d", year + Number(20, 24), Number(7, 9));
    node.CJGZSJ = typed;
    node.DW = unitName;
    node.ZW = Pick(kPosts);
    // Some have held their post long enough for the same-post warning.
    node.ZWRQ = Date(2003, 2023);
    node.JG = Pick(kPlaces);
    node.ZZ = "江北市" + Pick(kStreets) + std::to_string(Number(1, 300)) + "号";
    char number[16];
    // Counts up from JB000001 for each FakeData object, so these numbers do not repeat within one
    // object, whereas the phone numbers below are random and may.
    std::snprintf(number, sizeof number, "JB%06d", ++m_archiveNumber);
    node.DABH = number;
    std::snprintf(number, sizeof number, "027-8%07d", Number(0, 9999999));
    node.LXDH = number;
    std::snprintf(number, sizeof number, "13%09d", Number(0, 999999999));
    node.SJ = number;
    if (Chance(10)) {
        node.BZ = Sentence();
    }
    return node;
}

std::string FakeData::Sentence() {
    return Pick(kSentences);
}

std::string FakeData::Text(const std::string& person, std::size_t bytes, bool searched) {
    std::string text = person + "同志" + Date(2010, 2024).substr(0, 4) + "年度情况：\r\n";
    if (searched) {
        text += std::string("参加") + kSearchedWord + "党风廉政建设专题培训。";
    }
    // The limit is in bytes, about three for each Chinese character, and is tested before a
    // sentence is added, so the text can run over by one sentence and a line break. It may also
    // end with a line break.
    while (text.size() < bytes) {
        text += Sentence();
        if (Chance(25)) {
            text += "\r\n";
        }
    }
    return text;
}

} // namespace bigdb
