// SPDX-License-Identifier: MIT
// Places of stores as they are named on a command line.
#include "host/host_test_help.h"
#include "host/store/result_store.h"

namespace narvo::test
{

TEST(StorePlace, ShowsNoPassword)
{
    EXPECT_EQ(ShownPlace("results.sqlite"), "results.sqlite");
    EXPECT_EQ(ShownPlace("lot:7@x.sqlite"), "lot:7@x.sqlite");
    EXPECT_EQ(ShownPlace("postgresql://aoi@server/results"), "postgresql://aoi@server/results");
    EXPECT_EQ(ShownPlace("postgresql://aoi:secret@server:5432/results"), "postgresql://aoi:***@server:5432/results");
    EXPECT_EQ(ShownPlace("postgresql://aoi:se@cret@server/results"), "postgresql://aoi:***@server/results");
    EXPECT_EQ(ShownPlace("postgresql://server:5432/results"), "postgresql://server:5432/results");
    EXPECT_EQ(ShownPlace("postgres:///results?host=/run&password=secret&user=aoi"),
              "postgres:///results?host=/run&password=***&user=aoi");
    EXPECT_EQ(ShownPlace("postgresql://server?password=secret"), "postgresql://server?password=***");
}

TEST(StorePlace, TellsServersFromFiles)
{
    EXPECT_TRUE(IsServerPlace("postgresql://server/results"));
    EXPECT_TRUE(IsServerPlace("postgres:///results"));
    EXPECT_FALSE(IsServerPlace("results.sqlite"));
}

TEST(StorePlace, RefusesOtherAddresses)
{
    EXPECT_THAT(ProblemsOf([] { OpenResultStore("mysql://aoi:secret@server/results", StoreAccess_Write); }),
                testing::ElementsAre(IsProblem("--store mysql://aoi:***@server/results", "another kind of address",
                                               "a file, or postgresql://USER@HOST/DATABASE")));
    EXPECT_THAT(ProblemsOf([] { OpenResultStore("", StoreAccess_Write); }),
                testing::ElementsAre(IsProblem("--store", "empty", "a file, or postgresql://USER@HOST/DATABASE")));
}

TEST(StorePlace, SaysWhichDriverIsMissing)
{
    // Where the driver is there, it says something else of a place that cannot be.
    const std::vector<Problem> file = ProblemsOf([] { OpenResultStore("/", StoreAccess_Write); });
    const std::vector<Problem> server =
        ProblemsOf([] { OpenResultStore("postgresql:///x?host=/nowhere", StoreAccess_Write); });
    ASSERT_EQ(file.size(), 1U);
    ASSERT_EQ(server.size(), 1U);
#ifdef NARVO_WITH_SQLITE
    EXPECT_EQ(file[0].value, "no regular file");
#else
    EXPECT_EQ(file[0].value, "this narvo was built without SQLite");
    EXPECT_THAT(file[0].allowed, testing::HasSubstr("libsqlite3-dev"));
#endif
#ifdef NARVO_WITH_POSTGRES
    EXPECT_THAT(server[0].value, testing::HasSubstr("no connection"));
#else
    EXPECT_EQ(server[0].value, "this narvo was built without PostgreSQL");
    EXPECT_THAT(server[0].allowed, testing::HasSubstr("libpq-dev"));
#endif
}

} // namespace narvo::test
