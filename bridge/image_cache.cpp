#include "bridge/image_cache.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace kes {

namespace {

// Scripts of a program are few; a program that makes up new source for
// every run would only fill the cache, so past these bounds nothing more is
// kept and such runs parse as before.
constexpr std::size_t kMaxImages = 512;
constexpr std::size_t kMaxBytes = 64u << 20;

std::shared_mutex lock;
std::unordered_map<std::string, TokenisedImage> images;  // guarded by lock
std::size_t bytesKept = 0;                               // guarded by lock, those within the bounds

// Sources whose images compiled scripts hold: how many hold each, and
// whether the image came in through a pin (and so goes with the last one).
struct Pin {
    std::size_t count = 0;
    bool pinnedIn = false;
};
std::unordered_map<std::string, Pin> pins;  // guarded by lock

}  // namespace

TokenisedImage findImage(const char* source, std::size_t length) {
    thread_local std::string key;
    key.assign(source, length);
    TokenisedImage found;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        auto it = images.find(key);
        if (it != images.end()) {
            found = it->second;
        }
    }
    if (key.capacity() > (1u << 20)) {
        std::string().swap(key);
    }
    return found;
}

void keepImage(const char* source, std::size_t length, const char* image, std::size_t imageLength) {
    std::unique_lock<std::shared_mutex> writing(lock);
    if (images.size() >= kMaxImages || bytesKept + length + imageLength > kMaxBytes) {
        return;
    }
    auto [it, added] = images.try_emplace(std::string(source, length), nullptr);
    if (added) {
        it->second = std::make_shared<const std::string>(image, imageLength);
        bytesKept += length + imageLength;
    }
}

void pinImage(const char* source, std::size_t length, const char* image, std::size_t imageLength) {
    std::unique_lock<std::shared_mutex> writing(lock);
    std::string key(source, length);
    Pin& pin = pins[key];
    auto [it, added] = images.try_emplace(key, nullptr);
    if (added) {
        it->second = std::make_shared<const std::string>(image, imageLength);
        pin.pinnedIn = true;
    }
    ++pin.count;
}

void unpinImage(const char* source, std::size_t length) {
    std::unique_lock<std::shared_mutex> writing(lock);
    auto pin = pins.find(std::string(source, length));
    if (pin == pins.end() || --pin->second.count > 0) {
        return;
    }
    if (pin->second.pinnedIn) {
        images.erase(pin->first);
    }
    pins.erase(pin);
}

}  // namespace kes
