/*
 * Checks the text form in which statements and blob writes travel as requests, by building a
 * request, comparing it letter for letter and parsing it back. Fields are escaped first and then
 * joined with "|" or "#", so the parser can split on the bare separators and undo the escapes
 * piece by piece. Both sides have to agree on this form, which is why the exact text is tested and
 * not only the round trip.
 */
#include "common/db/RequestFields.h"

#include <gtest/gtest.h>

namespace {

// The percent sign is escaped too, or a field that already holds "%7C" would come back as a bar.
// Here it travels as "%257C" and returns as "%7C", which also means an undone "%25" must not be
// read again with the letters after it.
TEST(RequestFields, SeparatorsAndPercentRoundTripAndOtherPercentsStay) {
    const std::string field = "a|b#c%d 100% %41 %7C";
    EXPECT_EQ(EscapeRequestField(field), "a%7Cb%23c%25d 100%25 %2541 %257C");
    EXPECT_EQ(UnescapeRequestField(EscapeRequestField(field)), field);
    // Only the three sequences are undone.
    EXPECT_EQ(UnescapeRequestField("%41%7c%2%"), "%41%7c%2%");
    EXPECT_EQ(UnescapeRequestField("%7C%23%25"), "|#%");
}

// The bar inside the first statement travels as "%7C", so the one bare bar left in the text is the
// separator. The empty statement leaves no "||" behind.
TEST(RequestFields, BatchLeavesOutEmptyStatementsAndKeepsBarsInsideOne) {
    const std::string text = BuildBatchRequest({"delete from ad01 where mc='a|b'", "", "delete from ad02"});
    EXPECT_EQ(text, "delete from ad01 where mc='a%7Cb'|delete from ad02");
    EXPECT_EQ(ParseBatchRequest(text),
              (std::vector<std::string>{"delete from ad01 where mc='a|b'", "delete from ad02"}));
    EXPECT_EQ(BuildBatchRequest({"", ""}), "");
    // A receiver keeps empty pieces: what it runs is exactly what was sent.
    EXPECT_EQ(ParseBatchRequest("a||b"), (std::vector<std::string>{"a", "", "b"}));
}

// The form is statement, row query and field list, parted by "#"; the list holds name and value in
// turn and ends with the blob column.
TEST(RequestFields, BlobRequestRoundTrip) {
    BlobRequest request;
    request.strPreStatement = "delete from at01 where tid='x#1'";
    request.strRowQuery = "select * from at01 where 1=0";
    // The values carry all three special characters, so a field joined without escaping would
    // shift the pieces after it.
    request.arrValues = {{"TID", "x#1"}, {"TMC", "名|称%"}};
    request.strBlobColumn = "SJ";
    const std::string text = BuildBlobRequest(request);
    EXPECT_EQ(text, "delete from at01 where tid='x%231'#select * from at01 where 1=0#TID|x%231|TMC|名%7C称%25|SJ");
    const std::optional<BlobRequest> parsed = ParseBlobRequest(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->strPreStatement, request.strPreStatement);
    EXPECT_EQ(parsed->strRowQuery, request.strRowQuery);
    EXPECT_EQ(parsed->arrValues, request.arrValues);
    EXPECT_EQ(parsed->strBlobColumn, "SJ");
}

// A text is refused unless it splits into three parts at "#". Within the list the last piece is
// the blob column and the pieces before it are paired: "A|1|B|SJ" gives SJ as the column, A with 1
// as a pair, and drops B.
TEST(RequestFields, BlobRequestNeedsExactlyThreeParts) {
    struct Case {
        const char* text;
        bool parses;
        std::size_t pairs;
        const char* blobColumn;
    } cases[] = {
        {"a#b", false, 0, ""},
        {"a#b#c#d", false, 0, ""},
        {"#select * from at01 where 1=0#", true, 0, ""}, // empty field list: an empty blob column
        {"#q#SJ", true, 0, "SJ"},                        // the blob column only
        {"#q#A|1|B|SJ", true, 1, "SJ"},                  // an incomplete pair is left out
    };
    for (const Case& c : cases) {
        const std::optional<BlobRequest> parsed = ParseBlobRequest(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->arrValues.size(), c.pairs) << c.text;
            EXPECT_EQ(parsed->strBlobColumn, c.blobColumn) << c.text;
        }
    }
}

} // namespace
