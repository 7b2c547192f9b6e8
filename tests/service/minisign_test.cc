/*
 * Tests the parsing of minisign keys and signature files and the verification of a file against
 * them. Signatures come from a signer in the test support code, with fresh keys in each test, and
 * in the last test from the minisign tool itself. Most checks go through verification_failure(),
 * which writes the content to a file, parses both texts and turns a refusal into its message. Good
 * input is therefore compared with an empty text, and altered input with the reason expected for
 * it.
 */
#include "service/minisign.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "common/failure.h"
#include "common/text.h"
#include "support/file_modes.h"
#include "support/minisign_signer.h"

namespace {

namespace fs = std::filesystem;
using service_testing::make_publisher_key;
using service_testing::minisign_file;
using service_testing::public_key_text;
using service_testing::PublisherKey;
using service_testing::read_file;
using service_testing::SignatureForm;
using service_testing::write_file;
using testing_support::TempDir;

// The space after \x04 also ends the hex escape; a hex digit there would be read as part of it.
const std::string kPackage = "PK\x03\x04 pretend package bytes";

// Verifies `signature_text` for `content` with the key `key_text`; the
// failure's text, or empty when the signature is good.
std::string verification_failure(const std::string& content, const std::string& signature_text,
                                 const std::string& key_text) {
  TempDir dir;
  write_file(dir / "update.zip", content);
  // Parsing and verifying both report through common::Failure, so one handler covers a malformed
  // key, a malformed signature and a mismatch. Another kind of exception escapes and fails the
  // test.
  try {
    service::verify_file_signature((dir / "update.zip").string(),
                                   service::parse_signature(signature_text),
                                   service::parse_public_key(key_text));
    return "";
  } catch (const common::Failure& failure) {
    return failure.what();
  }
}

TEST(MinisignTest, AcceptsPrehashedAndLegacySignatures) {
  PublisherKey publisher = make_publisher_key();
  for (auto form : {SignatureForm::kPrehashed, SignatureForm::kLegacy}) {
    // An empty file is valid content too and has to verify in both forms.
    for (const std::string& content : {kPackage, std::string()}) {
      EXPECT_EQ(verification_failure(content, minisign_file(publisher, content, form),
                                     public_key_text(publisher)),
                "");
    }
  }
}

TEST(MinisignTest, ReadsTheKeyIdAndTheFormOfASignature) {
  PublisherKey publisher = make_publisher_key();
  // Blanks and a line end around the key must not matter, as happens when a key is pasted into a
  // configuration.
  auto key = service::parse_public_key("  " + public_key_text(publisher) + "\n");
  EXPECT_EQ(key.key_id, publisher.key_id);
  EXPECT_EQ(key.key, publisher.public_key);
  auto prehashed = service::parse_signature(minisign_file(publisher, kPackage));
  EXPECT_TRUE(prehashed.prehashed);
  EXPECT_EQ(prehashed.key_id, publisher.key_id);
  EXPECT_EQ(prehashed.trusted_comment, "timestamp:1700000000\tfile:update.zip\thashed");
  EXPECT_FALSE(service::parse_signature(minisign_file(publisher, kPackage, SignatureForm::kLegacy))
                   .prehashed);
  // Files written on Windows end their lines with CR LF.
  std::string crlf = common::replace_all(minisign_file(publisher, kPackage), "\n", "\r\n");
  // A carriage return left at the end of the line would make the two comments differ.
  EXPECT_EQ(service::parse_signature(crlf).trusted_comment, prehashed.trusted_comment);
}

TEST(MinisignTest, RefusesEveryChangeAndEveryOtherKey) {
  PublisherKey publisher = make_publisher_key();
  PublisherKey stranger = make_publisher_key();
  PublisherKey impostor = make_publisher_key();
  impostor.key_id = publisher.key_id;  // claims the publisher's id with another key
  const std::string good = minisign_file(publisher, kPackage);
  const std::string legacy = minisign_file(publisher, kPackage, SignatureForm::kLegacy);
  std::string changed = kPackage;
  // Index 5 is the p of "pretend": flipping its lowest bit gives q, with the length unchanged.
  changed[5] ^= 1;
  auto lines = common::split(good, "\n");
  // "ED" and "Ed" differ in the second base64 character only.
  std::string relabelled = lines[1];
  ASSERT_EQ(relabelled.substr(0, 2), "RU");
  // The first byte E gives R and the start of the second character. The high bits of D complete it
  // to 20, which is U, and those of d to 22, which is W. The low four bits of D and d are equal,
  // so the rest of the line stays as it is.
  relabelled[1] = 'W';

  // The expected text shows which check refuses. A foreign key id is named in its own message,
  // whereas the impostor's matching id gets past that check and fails on the signature itself. A
  // changed trusted comment leaves the package signature intact and is caught by the signature
  // over the comment.
  struct Case {
    const char* label;
    std::string content;
    std::string signature;
    std::string expected;  // part of the failure's text
  } cases[] = {
      {"one changed byte", changed, good, "更新包与签名不符"},
      {"one changed byte, legacy", changed, legacy, "更新包与签名不符"},
      {"one byte more", kPackage + " ", good, "更新包与签名不符"},
      {"another key", kPackage, minisign_file(stranger, kPackage), "更新包由密钥"},
      {"another key under the same id", kPackage, minisign_file(impostor, kPackage),
       "更新包与签名不符"},
      {"changed trusted comment", kPackage,
       common::replace_all(good, "file:update.zip", "file:other.zip"), "受信任的注释被改动过"},
      {"prehashed signature relabelled as legacy", kPackage,
       lines[0] + "\n" + relabelled + "\n" + lines[2] + "\n" + lines[3] + "\n", "更新包与签名不符"},
  };
  for (const auto& c : cases) {
    std::string failure = verification_failure(c.content, c.signature, public_key_text(publisher));
    EXPECT_NE(failure, "") << c.label;
    EXPECT_NE(failure.find(c.expected), std::string::npos) << c.label << ": " << failure;
  }
}

TEST(MinisignTest, MalformedSignatureFilesAndKeysAreRefused) {
  PublisherKey publisher = make_publisher_key();
  const std::string good = minisign_file(publisher, kPackage);
  auto lines = common::split(good, "\n");
  // Puts a signature file together from single lines, each ended by a line feed, so that a case
  // can drop or alter just one of the four.
  auto join = [](std::initializer_list<std::string> parts) {
    std::string text;
    for (const auto& part : parts) text += part + "\n";
    return text;
  };
  // The length cases stay decodable base64, because they cut or add whole groups of four
  // characters: AAAA adds three bytes, and 40 characters leave 30. They are refused for their
  // size, not their alphabet.
  for (const std::string& signature : {
           std::string(),
           std::string("<html>404 Not Found</html>"),
           join({lines[0], lines[1], lines[2]}),                             // no global signature
           join({"comment: x", lines[1], lines[2], lines[3]}),               // wrong prefix
           join({lines[0], lines[1], "comment: x", lines[3]}),               // no trusted comment
           join({lines[0], lines[1].substr(0, 40), lines[2], lines[3]}),     // cut short
           join({lines[0], lines[1] + "AAAA", lines[2], lines[3]}),          // too long
           join({lines[0], "!!" + lines[1].substr(2), lines[2], lines[3]}),  // not base64
           join({lines[0], lines[1], lines[2], lines[3].substr(4)}),
       }) {
    EXPECT_THROW(service::parse_signature(signature), common::Failure) << signature;
  }
  std::string key = public_key_text(publisher);
  // RU is how a prehashed signature begins, so a key starting with it has the wrong algorithm mark
  // even though its length is right.
  for (const std::string& bad_key :
       {std::string(), std::string("   "), key.substr(0, 20), "RU" + key.substr(2), key + "AAAA",
        std::string("RWnotakey")}) {
    EXPECT_THROW(service::parse_public_key(bad_key), common::Failure) << bad_key;
  }
}

// The stock tool's own files, when it is installed: the formats read here
// are the ones publishers actually produce.
TEST(MinisignTest, VerifiesFilesMadeByTheMinisignTool) {
  // The shell returns a non-zero status when the command cannot be found, which leads to the skip.
  if (std::system("minisign -v >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the minisign tool is not installed";
  }
  TempDir dir;
  write_file(dir / "update.zip", kPackage);
  std::string d = dir.path();
  // The key is made without a password, so no command waits for input. The commands are chained
  // with &&, so a failing step shows in the final status. The first signature gets the default
  // name beside the package; the second is a legacy one under its own name.
  std::string commands = "cd '" + d +
                         "' && minisign -G -W -p k.pub -s k.key >/dev/null 2>&1 && "
                         "minisign -S -s k.key -m update.zip >/dev/null 2>&1 && "
                         "minisign -S -l -s k.key -x legacy.minisig -m update.zip >/dev/null 2>&1";
  ASSERT_EQ(std::system(commands.c_str()), 0);
  // The first line of the public key file is a comment, the second the key.
  std::string key_text = common::split(read_file(dir / "k.pub"), "\n").at(1);
  for (const char* signature_file : {"update.zip.minisig", "legacy.minisig"}) {
    std::string signature = read_file(dir / signature_file);
    EXPECT_EQ(verification_failure(kPackage, signature, key_text), "") << signature_file;
    std::string changed = kPackage;
    changed[0] = 'X';
    EXPECT_NE(verification_failure(changed, signature, key_text), "") << signature_file;
  }
}

}  // namespace
