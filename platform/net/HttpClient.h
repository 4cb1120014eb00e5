#pragma once
// One HTTP GET whose answer is only its status code (the web service's status reports): bounded in
// time, never following a redirection, through the proxy the environment names.
#include <string>
#include <vector>

#include "platform/net/TransferLimits.h"

namespace platform::net {

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    TransferLimits limits{5000, 100, 15, 15000};
};

struct HttpAnswer {
    long status = 0;   // 0 when no answer came
    std::string error; // why, when no answer came
};

HttpAnswer httpGet(const HttpRequest& request);

} // namespace platform::net
