// What the study-plan service answers an export, read apart from the export itself so that the fuzz
// target of the reply builds it alone.
#include "online/screens/PLVOnlineExport.h"

#include <string_view>

#include "platform/core/TextCase.h"

namespace {

constexpr std::string_view kCoursePrefix = "OK;STUDYPLAN=YES;COURSENAME=";

} // namespace

bool CPLVOnlineExport::ReplyIsFailure(const std::string& reply) { return reply.find("ERROR") != std::string::npos; }

std::string CPLVOnlineExport::CourseNameOf(const std::string& reply) {
    if (reply.size() <= kCoursePrefix.size() ||
        !platform::cp1252::equalNoCase(reply.substr(0, kCoursePrefix.size()), kCoursePrefix))
        return {};
    std::string name = reply.substr(kCoursePrefix.size());
    if (const auto semicolon = name.find(';'); semicolon != std::string::npos && semicolon != 0) name.resize(semicolon);
    return name;
}
