#include "framework/CDLocation.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "framework/FrameworkApp.h"
#include "platform/core/WholeFile.h"

namespace framework {
namespace {

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const auto end = line.find(' ');
        out.push_back(line.substr(0, end));
        line = end == std::string_view::npos ? std::string_view() : line.substr(end);
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The labels the udev rules publish: /dev/disk/by-label/NAME -> ../../sr0.
std::map<std::string, std::string> labelsFromDisk() {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        const auto target = std::filesystem::canonical(it->path(), ec2);
        if (!ec2) labels.emplace(target.string(), UnescapeMountText(it->path().filename().string()));
    }
    return labels;
}

} // namespace

std::string UnescapeMountText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (a == 'x' && hexValue(b) >= 0 && hexValue(c) >= 0) {
                out.push_back(static_cast<char>(hexValue(b) * 16 + hexValue(c)));
                i += 3;
                continue;
            }
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<MountedVolume> ParseMountInfo(std::string_view mountInfo,
                                          const std::function<std::string(const std::string&)>& labelOfDevice) {
    std::vector<MountedVolume> volumes;
    while (!mountInfo.empty()) {
        const auto eol = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, eol);
        mountInfo = eol == std::string_view::npos ? std::string_view() : mountInfo.substr(eol + 1);

        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const auto fields = splitFields(line);
        std::size_t dash = 0;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        MountedVolume v;
        v.root = UnescapeMountText(fields[4]);
        const std::string_view type = fields[dash + 1];
        const std::string device = UnescapeMountText(fields[dash + 2]);
        v.isCdRom = type == "iso9660" || type == "udf";
        v.label = labelOfDevice ? labelOfDevice(device) : std::string();
        if (v.label.empty()) v.label = std::filesystem::path(v.root).filename().string();
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::vector<MountedVolume> ScanMountedVolumes() {
    std::string text;
    if (platform::readWholeFile("/proc/self/mountinfo", text)) return {};
    const auto labels = labelsFromDisk();
    return ParseMountInfo(text, [&labels](const std::string& device) {
        std::error_code ec;
        const auto real = std::filesystem::canonical(device, ec);
        const auto it = labels.find(ec ? device : real.string());
        return it == labels.end() ? std::string() : it->second;
    });
}

} // namespace framework

CDLocation::CDLocation() : scanner_(&framework::ScanMountedVolumes) {}

std::string CDLocation::scanFor(std::string_view label) const {
    for (const auto& volume : scanner_()) {
        if (volume.isCdRom && !volume.label.empty() && volume.label.find(label) != std::string::npos)
            return volume.root;
    }
    return {};
}

std::string CDLocation::Locate(int cd) {
    TFrameworkApp* app = GetFrameworkApp();
    if (!app) return {};
    const std::string label = app->GetVolumeLabelText(cd);
    std::string configured = app->GetProfileValueIn("PATH", "CD Path");
    if (configured.empty()) configured = "AUTO";
    if (configured != "AUTO") return configured;
    for (;;) {
        std::string found = scanFor(label);
        if (!found.empty()) return found;
        if (app->AskForCD(cd) != kIdOk) return {};
    }
}

long CDLocation::OnDeviceChange(unsigned event, bool isMediaVolume) {
    TFrameworkApp* app = GetFrameworkApp();
    IMediaEvents* frame = app ? app->GetMediaEvents() : nullptr;
    switch (event) {
    case 0x8000:
        if (isMediaVolume && frame) frame->OnMediaArrived();
        return 1;
    case 0x8001:
        return (!frame || frame->CanRemoveMedia()) ? 1 : 0x424D5144;
    case 0x8004:
        if (isMediaVolume && frame) frame->OnMediaRemoved();
        return 1;
    default:
        return 1;
    }
}
