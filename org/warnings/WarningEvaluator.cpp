#include "org/warnings/WarningEvaluator.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "platform/text/DateText.h"
#include "platform/ado/Recordset.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::time_t kSecondsPerDay = 86400;
constexpr int kDaysPerYear = 365;
constexpr int kEarliestYear = 1900;

std::time_t LocalMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The local midnights one evaluation has worked out, by day: each costs the C library a look at the time zone's file,
// and an organisation's persons share their post dates by the thousand.
class LocalMidnights {
public:
    std::time_t Of(int year, int month, int day) {
        const auto [at, added] = m_known.try_emplace(year * 10000 + month * 100 + day, 0);
        if (added) {
            at->second = LocalMidnight(year, month, day);
        }
        return at->second;
    }

private:
    std::unordered_map<int, std::time_t> m_known;
};

bool PostHeldTooLong(const std::string& shortPostDate, int years, std::time_t now, LocalMidnights& midnights) {
    std::string date = shortPostDate;
    std::replace(date.begin(), date.end(), '.', '-');
    if (date.size() <= 7) {
        date += "-1"; // a month alone means its first day
    }
    const std::optional<text::DateTimeParts> parts = text::ParseDateTimeText(date);
    if (!parts) {
        return false;
    }
    // A year before the calendar's start reads as the start of the time scale.
    const std::time_t since =
        parts->year < kEarliestYear ? std::time_t{0} : midnights.Of(parts->year, parts->month, parts->day);
    if (since == static_cast<std::time_t>(-1)) {
        return false;
    }
    const long long days = static_cast<long long>(now - since) / kSecondsPerDay;
    return days >= static_cast<long long>(years) * kDaysPerYear;
}

// The stored warnings of each person, taken in the order of the entries, one at a time. The entries of a person are
// chained by their places, so that an organisation's tens of thousands cost no list of their own each.
class EntriesByPerson {
public:
    explicit EntriesByPerson(const std::vector<WarningEntry>& entries) : m_next(entries.size(), kNone) {
        m_chains.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto [at, added] = m_chains.try_emplace(entries[i].personId, Chain{i, i});
            if (!added) {
                m_next[at->second.last] = i;
                at->second.last = i;
            }
        }
    }

    // The place of the person's next entry, which is then used up; nothing when none is left.
    std::optional<std::size_t> Take(std::string_view personId) {
        const auto found = m_chains.find(personId);
        if (found == m_chains.end() || found->second.first == kNone) {
            return std::nullopt;
        }
        const std::size_t taken = found->second.first;
        found->second.first = m_next[taken];
        return taken;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Chain {
        std::size_t first;
        std::size_t last;
    };
    std::unordered_map<std::string_view, Chain> m_chains;
    std::vector<std::size_t> m_next;
};

} // namespace

std::string WarningCounts::StatusText() const {
    return "在职:" + std::to_string(inService) + "  调离:" + std::to_string(transferred) +
           "  离职:" + std::to_string(left) + "  退休:" + std::to_string(retired);
}

void WarningCounts::CountState(const OrgNode& node) {
    if (!node.IsPerson()) {
        return;
    }
    if (node.ZT == kStateInService) {
        ++inService;
    } else if (node.ZT == kStateTransferred) {
        ++transferred;
    } else if (node.ZT == kStateLeft) {
        ++left;
    } else if (node.ZT == kStateRetired) {
        ++retired;
    }
}

WarningCounts CountStates(const std::vector<OrgNode*>& nodes) {
    WarningCounts counts;
    for (const OrgNode* node : nodes) {
        if (node != nullptr) {
            counts.CountState(*node);
        }
    }
    return counts;
}

std::optional<std::vector<WarningEntry>> WarningEvaluator::ReadEntries(CDataAccess& db) {
    std::vector<WarningEntry> entries;
    // The rows are taken as they are read: an organisation's archives hold tens of thousands of them, and a copy of
    // them all beside the entries is fresh memory the login's first evaluation pays for.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordsetForward(kSelectEntries, rs)) {
        return std::nullopt;
    }
    std::string previous;
    bool first = true;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        std::string rid = CFuncString::VariantToString(rs->GetCollect(0L));
        if (!first && rid == previous) {
            continue;
        }
        first = false;
        WarningEntry entry;
        entry.personId = rid;
        entry.level = CFuncString::StringToInt(CFuncString::VariantToString(rs->GetCollect(1L)));
        entry.text = CFuncString::VariantToString(rs->GetCollect(2L));
        entry.kind = CFuncString::StringToInt(CFuncString::VariantToString(rs->GetCollect(3L)));
        previous = std::move(rid);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool WarningEvaluator::ReasonOfKind(const WarningEntry& entry, const WarningSettings& settings, std::string& reason) {
    switch (entry.kind) {
    case kWarnManual:
        reason = entry.text;
        return true;
    case kWarnPetitions:
        reason = "一年内举报次数超过 " + std::to_string(settings.iQBCS) + " 次";
        return true;
    case kWarnAccountability:
        reason = "一年内受过责任追究";
        return true;
    case kWarnSanction:
        reason = "受到组织处分（警告、记过、记大过、降职、撤职、开除）";
        return true;
    default:
        return false;
    }
}

std::string WarningEvaluator::SamePostReason(int years) {
    return "在同一工作岗位上满" + std::to_string(years) + "年";
}

bool WarningEvaluator::IsSamePostTooLong(const std::string& shortPostDate, int years, std::time_t now) {
    LocalMidnights midnights;
    return PostHeldTooLong(shortPostDate, years, now, midnights);
}

WarningOutcome WarningEvaluator::Evaluate(const std::vector<OrgNode*>& nodes, const std::vector<WarningEntry>& entries,
                                          const WarningSettings& settings, std::time_t now) {
    // Each person takes the first entry of its id; an entry is used once.
    EntriesByPerson byPerson(entries);
    LocalMidnights midnights;

    WarningOutcome outcome;
    WarningCounts& counts = outcome.counts;
    const bool samePostOn = (settings.YJCS & kWarnSamePost) != 0;
    for (OrgNode* node : nodes) {
        if (node == nullptr || !node->IsPerson()) {
            continue;
        }
        const int oldLevel = node->warningLevel;
        node->warningLevel = kLevelNone;

        counts.CountState(*node);

        if (samePostOn && !node->ZWRQ.empty() &&
            PostHeldTooLong(node->ShortPostDate(), settings.iGZLX, now, midnights)) {
            node->warningLevel = kLevelYellow;
            node->warningText = SamePostReason(settings.iGZLX);
        }

        if (const std::optional<std::size_t> taken = byPerson.Take(node->ID)) {
            const WarningEntry& entry = entries[*taken];
            const int level = std::min(entry.level, kLevelRed);
            if (level > node->warningLevel) {
                node->warningLevel = level;
                ReasonOfKind(entry, settings, node->warningText);
            }
        }

        if (node->warningLevel != oldLevel) {
            outcome.changed.push_back(node);
        }
        switch (node->warningLevel) {
        case kLevelYellow:
            ++counts.yellow;
            break;
        case kLevelOrange:
            ++counts.orange;
            break;
        case kLevelRed:
            ++counts.red;
            break;
        default:
            break;
        }
    }
    return outcome;
}
