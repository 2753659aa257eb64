// Tokenised images of Rexx source run through the Java API, kept for reuse.
//
// Regina parses in-store source under one process-wide lock, so threads
// that run scripts parse one at a time; a run handed the image of its
// source skips parsing altogether. Images hold no pointers and are only
// read by the interpreter, so one copy serves every thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kes {

using TokenisedImage = std::shared_ptr<const std::string>;

// The image of `source`, or null when none is kept.
TokenisedImage findImage(const char* source, std::size_t length);

// Keeps a copy of `image` for `source`, within the cache's bounds.
void keepImage(const char* source, std::size_t length, const char* image, std::size_t imageLength);

// Keeps `image` for `source` whatever the bounds, until as many
// unpinImage calls as pinImage calls were made for it: for a compiled
// script, which promises never to parse again. An image kept before is
// pinned as it is.
void pinImage(const char* source, std::size_t length, const char* image, std::size_t imageLength);

// Ends one pinImage of `source`; the last one lets the image go unless it
// was kept within the bounds too.
void unpinImage(const char* source, std::size_t length);

}  // namespace kes
