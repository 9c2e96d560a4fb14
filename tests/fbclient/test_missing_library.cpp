// A client library that cannot be loaded is a clear error naming it, not a loader crash.
#include <gtest/gtest.h>

#include "fbclient/Client.h"

TEST(ClientLibrary, MissingLibraryNamesIt)
{
    fb::Client::setLibraryNames({QStringLiteral("libfbclient-not-here.so.9")});
    try {
        fb::Client::instance();
        FAIL() << "loaded a library that does not exist";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("libfbclient-not-here.so.9"))) << e.what();
    }
}
