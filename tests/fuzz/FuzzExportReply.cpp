// The study-plan service's answer to an export, as it comes off the socket: its lines joined, then
// read for a failure and for the course name it carries.
#include <string>

#include "online/screens/PLVOnlineExport.h"
#include "online/screens/PLVSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string reply = CPLVSocket::ReplyText(raw);
    if (reply.size() > raw.size()) __builtin_trap();
    CPLVOnlineExport::ReplyIsFailure(reply);
    const std::string name = CPLVOnlineExport::CourseNameOf(reply);
    if (name.size() >= reply.size() && !name.empty()) __builtin_trap();
    return 0;
}
