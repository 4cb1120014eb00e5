// The zip and signature code built to load libraries that are not there (see CMakeLists.txt): a
// system without them refuses archives and signatures with a clear reason instead of failing to
// start or crashing.
#include "platform/trust/SignatureCheck.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kZipCannotLoad = std::string(PARLAVO_ZIP_LIBRARY) + " cannot be loaded: ";
const std::string kCryptoCannotLoad = std::string(PARLAVO_CRYPTO_LIBRARY) + " cannot be loaded: ";

} // namespace

TEST(MissingLibraries, ArchivesAreRefusedAsUnopenableWithTheLibraryNamed) {
    const std::filesystem::path file = std::filesystem::path(PARLAVO_TEST_TMP) / "any.zip";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "PK\x05\x06" << std::string(18, '\0'); // an empty archive
    const std::vector<std::uint8_t> bytes{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    std::unique_ptr<platform::zip::ZipArchive> archive;
    for (const auto& result : {platform::zip::ZipArchive::open(file, archive), platform::zip::ZipArchive::openMemory(bytes, archive),
                               platform::zip::testArchive(file)}) {
        EXPECT_EQ(result.status, platform::zip::ZipStatus::CannotOpen);
        EXPECT_NE(result.detail.find(kZipCannotLoad), std::string::npos) << result.detail;
    }
    EXPECT_EQ(archive, nullptr);
}

TEST(MissingLibraries, SignaturesAreNotCheckedAndSaySo) {
    const std::vector<std::uint8_t> content{'a'}, signature{'b'};
    const auto result = platform::trust::verifyDetachedSignature(content, signature, {"-----BEGIN CERTIFICATE-----", "x"});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.status, platform::trust::TrustStatus::NoChecker);
    EXPECT_TRUE(result.detail.starts_with(kCryptoCannotLoad)) << result.detail;
    EXPECT_STREQ(platform::trust::describe(result.status), "the signature cannot be checked");
}
