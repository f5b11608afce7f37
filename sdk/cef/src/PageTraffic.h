#pragma once
// What pages and the host send each other waits for the thread that handles it: process messages
// either way, and scripts run from C++. A page whose callback calls again, each answer bringing more
// calls, would queue without end: each direction holds a bounded number of items and bytes and
// refuses past it. Refusals are logged: the first of a burst at once, then one line every 10 s at
// most, counting those since the last.
#include <cstddef>
#include <memory>
#include <string>

const size_t kTrafficMaxItems = 1024;
const size_t kTrafficMaxBytes = 8 * 1024 * 1024;

enum class TrafficDirection { ToRenderer, ToBrowser };

// A place in the direction's backlog, held by the item until it has been handled or dropped; null
// when the backlog is full.
using TrafficPlace = std::shared_ptr<const void>;
TrafficPlace TakeTrafficPlace(TrafficDirection direction, size_t bytes, const std::string& what);
