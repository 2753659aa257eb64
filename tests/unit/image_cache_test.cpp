// The image cache as compiled scripts use it: a pin keeps an image as any
// kept image (for as long as the process lives, since threads hold plain
// pointers to them), within the cache's bounds; past them a compiled
// script's evals parse again, and a release never takes a kept image away.
#include "bridge/image_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool kept(const std::string& source) { return kes::findImage(source.data(), source.size()) != nullptr; }

void keep(const std::string& source) { kes::keepImage(source.data(), source.size(), "image", 5); }

void pin(const std::string& source) { kes::pinImage(source.data(), source.size(), "pinned", 6); }

void unpin(const std::string& source) { kes::unpinImage(source.data(), source.size()); }

TEST(ImageCache, PinsKeepWithinTheBoundsAndReleasesTakeNothingAway) {
    // Kept first: a pin of it keeps what was kept, and its release leaves it.
    keep("say 'kept'");
    pin("say 'kept'");
    unpin("say 'kept'");
    ASSERT_TRUE(kept("say 'kept'"));
    EXPECT_EQ("image", kes::findImage("say 'kept'", 10)->image);

    // Pinned first: kept, and still kept after the release.
    pin("say 'pinned'");
    ASSERT_TRUE(kept("say 'pinned'"));
    EXPECT_EQ("pinned", kes::findImage("say 'pinned'", 12)->image);
    unpin("say 'pinned'");
    EXPECT_TRUE(kept("say 'pinned'"));

    // A full cache keeps nothing more, pinned or not.
    for (int i = 0; i < 600; i++) {
        keep("return " + std::to_string(i));
    }
    EXPECT_FALSE(kept("return 599"));
    pin("return 599");
    EXPECT_FALSE(kept("return 599"));

    // A release with no pin changes nothing.
    unpin("never pinned");
    EXPECT_TRUE(kept("say 'kept'"));
    EXPECT_TRUE(kept("return 0"));
}

}  // namespace
