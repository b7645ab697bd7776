#pragma once

#include "org/tree/OrgNode.h"

#include <random>
#include <set>
#include <string>
#include <vector>

// Plausible persons and texts of an organisation, the same every run (a fixed seed).
namespace bigdb {

class FakeData {
public:
    explicit FakeData(unsigned seed = 20130913) : m_random(seed) {}

    int Number(int low, int high); // both included
    bool Chance(int percent);
    template <class T>
    const T& Pick(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(Number(0, static_cast<int>(values.size()) - 1))];
    }

    // A person of the unit: every column the person form fills. junior: a grade that batch deletion lists.
    OrgNode Person(const std::string& unitName, bool junior);
    // A person name that no other call gives: none of them has the characters of the reserved name.
    std::string Name();
    // A name of 18 to 24 characters, as long transcribed names run; none has the reserved name's characters.
    std::string LongName();
    // "yyyy-MM-dd" between the years.
    std::string Date(int firstYear, int lastYear);
    // About the bytes of running text in paragraphs ("\r\n" between them) that names the person; with
    // searched, the searched word is among it.
    std::string Text(const std::string& person, std::size_t bytes, bool searched);
    // One line of a report or a list.
    std::string Sentence();

private:
    std::string IdCard(const std::string& birth);

    std::mt19937 m_random;
    std::set<std::string> m_idCards;
    int m_archiveNumber = 0;
};

} // namespace bigdb
