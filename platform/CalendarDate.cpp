/*
 * Reads the clock once in local time and turns those fields into a calendar date.
 */
#include "platform/CalendarDate.h"

#include <ctime>

namespace qv {

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

CalendarDate dateOf(const std::tm& local) {
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate localToday() {
    return dateOf(localNow());
}

}  // namespace qv
