// The image cache's pins: a compiled script's image is kept beyond the
// cache's bounds, for as long as some compiled script holds it, and no
// longer than that unless the cache had kept it on its own.
#include "bridge/image_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool kept(const std::string& source) { return kes::findImage(source.data(), source.size()) != nullptr; }

void keep(const std::string& source) { kes::keepImage(source.data(), source.size(), "image", 5); }

void pin(const std::string& source) { kes::pinImage(source.data(), source.size(), "pinned", 6); }

void unpin(const std::string& source) { kes::unpinImage(source.data(), source.size()); }

TEST(ImageCache, PinsOutliveTheBoundsAndGoWithTheLastRelease) {
    // Kept within the bounds first: a pin of it and its release leave it kept.
    keep("say 'kept'");
    pin("say 'kept'");
    unpin("say 'kept'");
    EXPECT_TRUE(kept("say 'kept'"));
    EXPECT_EQ("image", *kes::findImage("say 'kept'", 10));

    // A full cache keeps nothing more on its own.
    for (int i = 0; i < 600; i++) {
        keep("return " + std::to_string(i));
    }
    EXPECT_FALSE(kept("return 599"));

    // A pin keeps it all the same, as long as one holder is left.
    pin("return 599");
    pin("return 599");
    EXPECT_TRUE(kept("return 599"));
    EXPECT_EQ("pinned", *kes::findImage("return 599", 10));
    unpin("return 599");
    EXPECT_TRUE(kept("return 599"));
    unpin("return 599");
    EXPECT_FALSE(kept("return 599"));

    // A release with no pin changes nothing.
    unpin("say 'kept'");
    unpin("never pinned");
    EXPECT_TRUE(kept("say 'kept'"));
    EXPECT_TRUE(kept("return 0"));
}

}  // namespace
