/*
 * Checks that a file stamp survives the way to JSON and back, and that reading refuses a missing,
 * null or mistyped member.
 */
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/support/Json.hpp"

#include <gtest/gtest.h>

namespace {

using OrletCore::FileIdentity;
using OrletCore::FileStamp;
namespace Json = OrletCore::Json;

TEST(FileStampJson, RoundTripsEveryField)
{
    // The inode is the largest uint64_t, which a signed number could not carry. The time is -2 s
    // plus 0.5 s, so it is written as -1500000000 ns.
    const FileStamp stamp{.identity = {.device = 0xFFFFFFFFull, .inode = 18446744073709551615ull},
                          .size = 4096,
                          .modified = {-2, 500'000'000},
                          .isDirectory = true};
    const nlohmann::json value = stamp.toJson();
    EXPECT_EQ(Json::writeCompact(value),
              R"({"identity":{"device":4294967295,"inode":18446744073709551615},"isDirectory":true,)"
              R"("modifiedNanos":-1500000000,"size":4096})");
    EXPECT_EQ(FileStamp::fromJson(value), stamp);
    EXPECT_EQ(FileIdentity::fromJson(stamp.identity.toJson()), stamp.identity);
}

TEST(FileStampJson, ReadingNeedsEveryKey)
{
    // Each text is valid JSON with one fault, such as no inode, a negative device or 0 for the
    // flag, so the refusal comes from fromJson and not from parse.
    const char* bad[] = {
        R"({"identity":{"device":1},"isDirectory":false,"modifiedNanos":0,"size":1})",
        R"({"identity":{"device":1,"inode":2},"isDirectory":false,"modifiedNanos":0})",
        R"({"identity":{"device":1,"inode":2},"isDirectory":false,"size":1,"modifiedNanos":null})",
        R"({"identity":{"device":-1,"inode":2},"isDirectory":false,"modifiedNanos":0,"size":1})",
        R"({"identity":{"device":1,"inode":2},"isDirectory":0,"modifiedNanos":0,"size":1})",
    };
    for (const char* text : bad) EXPECT_EQ(FileStamp::fromJson(*Json::parse(text)), std::nullopt) << text;
}

} // namespace
