// The password: hashing, checking entries, and which passwords the login prompt can deliver.
#include <crypt.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "input/line_input.h"
#include "os/host_error.h"
#include "password/hash_form.h"
#include "password/hash_limits.h"
#include "password/hash_password.h"
#include "password/hash_problem.h"
#include "password/password_rules.h"
#include "password/password_verifier.h"
#include "password/secret_bytes.h"
#include "settings/settings.h"
#include "settings_test_support.h"
#include "text_screen/cp437.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;

TEST(PasswordVerifier, OnlyTheExactEntryMatches) {
    const PasswordVerifier verifier(cheap_letmein_hash());
    EXPECT_TRUE(verifier.matches(Text("letmein")));
    const std::string wrong[] = {
        "",
        "LETMEIN",
        "Letmein",
        "letmeiN",
        "letmei",
        "letmein ",
        " letmein",
        "letmeim",
        "xetmein",
        std::string("letmein\0", 8),  // the right password and an extended key
        std::string("letmei\0", 7),   // an extended key in place of the last letter
        std::string("\0letmein", 8),
    };
    for (const std::string& entry : wrong) {
        EXPECT_FALSE(verifier.matches(Text(entry))) << '"' << entry << '"';
    }
}

TEST(PasswordVerifier, AcceptsHashesOfEveryMethodLibxcryptMakes) {
    const PasswordVerifier md5("$1$VgMJIP1U$tMDf4CQN1KJ2nq1kXlVLt1");
    // The verifier itself does not judge the method; loading the settings does.
    EXPECT_TRUE(md5.matches(Text("letmein")));
    EXPECT_FALSE(PasswordVerifier("").matches(Text("letmein")));
    EXPECT_FALSE(PasswordVerifier("*").matches(Text("letmein")));
}

// The UTF-8 form of code page 437 characters is what is hashed, so a hash that mkpasswd
// makes from the same characters in a UTF-8 terminal agrees.
TEST(PasswordVerifier, HashesTheUtf8FormOfCodePage437) {
    const std::string cp437 = *utf8_to_cp437("pässwör");
    ASSERT_EQ(cp437.size(), 7u);
    // mkpasswd "pässwör" (yescrypt).
    const PasswordVerifier from_mkpasswd(
        "$y$j9T$ZC9O6.F.Pmr/Y/feCU5Wo1$Nzlck/fNxZTLzJbYeYpV/dxMd4/PPsx4GEjApA08YF.");
    EXPECT_TRUE(from_mkpasswd.matches(Text(cp437)));

    // Glyphs of control codes, of 127 and of the upper half, against crypt on cp437_to_utf8.
    for (const int code : {1, 9, 10, 31, 32, 126, 127, 128, 176, 219, 254, 255}) {
        const std::string password = "abcdef" + std::string(1, static_cast<char>(code));
        const std::string hash = hash_password(password, kCheapestYescryptCost);
        const auto work = std::make_unique<crypt_data>();
        const char* direct =
            crypt_rn(cp437_to_utf8(password).c_str(), hash.c_str(), work.get(), sizeof(crypt_data));
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(hash, direct) << "code " << code;
        EXPECT_TRUE(PasswordVerifier(hash).matches(Text(password))) << "code " << code;
    }
}

TEST(PasswordVerifier, AgreesWithMkpasswdWhenPresent) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        ::popen("mkpasswd -m yescrypt 'Zé,ro 7' 2>/dev/null", "r"), ::pclose);
    std::array<char, 256> line{};
    if (!pipe || ::fgets(line.data(), line.size(), pipe.get()) == nullptr) {
        GTEST_SKIP() << "mkpasswd is not installed";
    }
    std::string hash(line.data());
    hash.erase(hash.find_last_not_of('\n') + 1);
    EXPECT_EQ(password_hash_problem(hash), "");
    EXPECT_TRUE(PasswordVerifier(hash).matches(Text(*utf8_to_cp437("Zé,ro 7"))));
    EXPECT_FALSE(PasswordVerifier(hash).matches(Text(*utf8_to_cp437("ZÉ,ro 7"))));
}

TEST(HashPassword, MakesYescryptAtTheAskedCost) {
    const std::string cheap = hash_password("letmein", kCheapestYescryptCost);
    const std::string standard = hash_password("letmein");
    EXPECT_TRUE(cheap.starts_with("$y$j75$")) << cheap;
    EXPECT_TRUE(standard.starts_with("$y$j9T$")) << standard;  // libxcrypt's default, 5
    EXPECT_NE(hash_password("letmein", kCheapestYescryptCost), cheap) << "the salt is random";
    EXPECT_EQ(password_hash_problem(standard), "");
    EXPECT_THROW(hash_password("letmein", 12), std::invalid_argument);
    EXPECT_THROW(hash_password(std::string("letme\0n", 7), 1), std::invalid_argument);
}

TEST(HashPassword, MethodNames) {
    const struct {
        const char* hash;
        const char* name;
    } cases[] = {
        {"$y$j9T$a$b", "yescrypt"},        {"$gy$j9T$a$b", "gost-yescrypt"},
        {"$7$CU..../....a$b", "scrypt"},   {"$2b$05$abc", "bcrypt"},
        {"$6$salt$hash", "sha512crypt"},   {"$5$salt$hash", "sha256crypt"},
        {"$1$salt$hash", "md5crypt"},      {"$md5,rounds=1$a$$b", "sunmd5"},
        {"_J9..R4a1pMIF2nX", "bsdicrypt"}, {"U024qrgSY57rM", "descrypt"},
        {"$9$x", "an unknown method"},     {"", "an unknown method"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hash_method_name(c.hash), c.name) << c.hash;
    }
}

// A hash made by crypt for every sound method, at its cheapest cost.
std::string crypt_hash_of(const char* prefix) {
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    const std::string_view method(prefix);
    const unsigned long cheapest = method.starts_with("$2") ? 4 : method == "$7$" ? 6 : 1;
    EXPECT_NE(crypt_gensalt_rn(prefix, cheapest, nullptr, 0, setting.data(), setting.size()),
              nullptr)
        << prefix;
    const auto work = std::make_unique<crypt_data>();
    const char* hash = crypt_rn("letmein", setting.data(), work.get(), sizeof(crypt_data));
    return hash == nullptr ? std::string() : std::string(hash);
}

// The stored hash is proved whole from its form alone: every hash crypt makes passes, and
// every cut of one, every stray character and every parameter crypt would never write
// fails, as a real hash run would have shown.
TEST(HashForm, WholeHashesPassAndDamagedOnesFail) {
    for (const char* prefix : {"$y$", "$gy$", "$7$", "$2b$", "$2a$", "$2y$", "$6$"}) {
        const std::string hash = crypt_hash_of(prefix);
        ASSERT_FALSE(hash.empty()) << prefix;
        EXPECT_EQ(hash_form_whole(hash), true) << hash;
        EXPECT_EQ(password_hash_problem(hash), "") << hash;
        for (std::size_t length = std::string_view(prefix).size(); length < hash.size(); ++length) {
            EXPECT_EQ(hash_form_whole(hash.substr(0, length)), false) << hash.substr(0, length);
        }
        EXPECT_EQ(hash_form_whole(hash + "A"), false) << hash << "A";
        for (const char stray : {'*', '$', ' ', '_'}) {
            std::string damaged = hash;
            damaged[damaged.size() - 3] = stray;
            EXPECT_EQ(hash_form_whole(damaged), false) << damaged;
        }
    }
    const std::string sha = crypt_hash_of("$6$");
    // Salt and hash, without the parameters.
    const std::string sha_rest = sha.substr(sha.rfind('$', sha.rfind('$') - 1) + 1);
    const std::string bcrypt = crypt_hash_of("$2b$");
    const struct {
        std::string hash;
        bool whole;
    } parameters[] = {
        {"$6$rounds=5000$" + sha_rest, true},
        {"$6$rounds=999$" + sha_rest, false},    // crypt raises it to 1000
        {"$6$rounds=05000$" + sha_rest, false},  // crypt writes no leading zero
        {"$6$rounds=$" + sha_rest, false},
        {"$6$" + std::string(17, 'a') + sha_rest.substr(sha_rest.find('$')), false},
        {"$2b$03" + bcrypt.substr(6), false},
        {"$2b$4x" + bcrypt.substr(6), false},
        {"$y$$" + crypt_hash_of("$y$").substr(7), false},
    };
    for (const auto& c : parameters) {
        EXPECT_EQ(hash_form_whole(c.hash), c.whole) << c.hash;
    }
    // A method without a known layout gets no answer: the caller hashes once instead.
    EXPECT_EQ(hash_form_whole("$5$salt$hash"), std::nullopt);
    EXPECT_EQ(hash_form_whole("U024qrgSY57rM"), std::nullopt);
}

// The work a stored hash asks for is bounded by its parameters, before any hashing: one
// check near 0.25 s and 64 MiB at most. Each method at its highest accepted cost and one
// step above it.
TEST(PasswordHashWork, EachMethodStopsAtItsBound) {
    // A generated setting of `cost` with the salt and hash of a real hash of the method.
    const auto at_cost = [](const char* prefix, unsigned long cost) {
        std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
        EXPECT_NE(crypt_gensalt_rn(prefix, cost, nullptr, 0, setting.data(), setting.size()),
                  nullptr);
        const std::string real = crypt_hash_of(prefix);
        return std::string(setting.data()) + real.substr(real.rfind('$'));
    };
    const std::string sha = crypt_hash_of("$6$");
    const std::string sha_rest = sha.substr(sha.rfind('$', sha.rfind('$') - 1) + 1);
    const std::string bcrypt_rest = crypt_hash_of("$2b$").substr(6);
    const struct {
        std::string hash;
        bool accepted;
    } cases[] = {
        {at_cost("$y$", 7), true},
        {at_cost("$y$", 8), false},
        {at_cost("$y$", 11), false},
        {at_cost("$gy$", 7), true},
        {at_cost("$gy$", 8), false},
        {at_cost("$7$", 7), true},
        {at_cost("$7$", 8), false},
        {"$2b$12" + bcrypt_rest, true},
        {"$2b$13" + bcrypt_rest, false},
        {"$2b$31" + bcrypt_rest, false},
        {"$6$rounds=500000$" + sha_rest, true},
        {"$6$rounds=500001$" + sha_rest, false},
        {"$6$rounds=1000000000$" + sha_rest, false},
    };
    for (const auto& c : cases) {
        const std::string problem = password_hash_problem(c.hash);
        if (c.accepted) {
            EXPECT_EQ(problem, "") << c.hash;
        } else {
            EXPECT_TRUE(
                problem.starts_with("the password hash asks for more work than a login "
                                    "check may take (at most about 0.25 s and 64 MiB"))
                << c.hash << ": " << problem;
        }
    }
    // Parameters no salt generator writes are damage, not work.
    EXPECT_NE(password_hash_problem("$y$j7wREZ$" + at_cost("$y$", 5).substr(7)).find("damaged"),
              std::string::npos);
    EXPECT_THROW(hash_password("letmein", 8), std::invalid_argument);
}

// Out of memory during a check is no wrong entry: the check says so instead of answering.
TEST(PasswordHashWorkDeathTest, OutOfMemoryDuringACheckIsItsOwnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no room for an address-space limit";
#endif
    const std::string hash = hash_password("letmein", 7);  // 64 MiB a check
    EXPECT_EXIT(
        {
            // Room for the program as it is, not for the hash's 64 MiB.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            long pages = 0;
            FILE* statm = fopen("/proc/self/statm", "r");
            if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) {
                _exit(2);
            }
            fclose(statm);
            limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 16 * 1024 * 1024;
            setrlimit(RLIMIT_AS, &limit);
            try {
                PasswordVerifier(hash).matches(Text("letmein"));
            } catch (const HostError& e) {
                fprintf(stderr, "%s\n", e.what());
                _exit(3);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(3), "cannot check the password: out of memory");
}

TEST(HashPassword, ConstantTimeComparisonIsExact) {
    EXPECT_TRUE(equal_in_constant_time("abc", "abc"));
    EXPECT_FALSE(equal_in_constant_time("abd", "abc"));
    EXPECT_FALSE(equal_in_constant_time("ab", "abc"));
    EXPECT_FALSE(equal_in_constant_time("abcd", "abc"));
    EXPECT_FALSE(equal_in_constant_time(std::string_view("ab\0", 3), "ab"));
    EXPECT_TRUE(equal_in_constant_time("", ""));
}

// A line as long as the line editor delivers is hashed; a longer one is refused, not cut.
TEST(HashPassword, TakesTheLongestLineAndNoMore) {
    const std::string longest(255, 'a');
    EXPECT_EQ(hash_password(longest, kCheapestYescryptCost).substr(0, 3), "$y$");
    try {
        hash_password(longest + "a", kCheapestYescryptCost);
        ADD_FAILURE() << "a password of 256 characters was hashed";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a password is at most 255 characters long");
    }
}

TEST(SecretBytes, TakesASecretAndKeepsToItsRoom) {
    std::string source = "letmein";
    source.reserve(100);
    const SecretBytes taken = SecretBytes::taking(source);
    EXPECT_EQ(taken.view(), "letmein");
    EXPECT_STREQ(taken.c_str(), "letmein");
    EXPECT_TRUE(source.empty());

    SecretBytes room(4);
    room.append("abc");
    EXPECT_THROW(room.append("de"), std::length_error);
    EXPECT_THROW(room.grow(2), std::length_error);
    room.append("d");
    EXPECT_EQ(room.view(), "abcd");
    EXPECT_EQ(room.free_size(), 0u);
    SecretBytes moved = std::move(room);
    EXPECT_EQ(moved.view(), "abcd");
}

TEST(PasswordRules, Problems) {
    const struct {
        std::string password;
        const char* problem;  // a part of it, or "" when the password can be used
        PasswordTyping typing;
    } cases[] = {
        {"letmein", "", PasswordTyping::as_it_is},
        {"Let me1", "", PasswordTyping::as_it_is},
        {"letmei ", "", PasswordTyping::as_it_is},    // blanks at the end stay in the field
        {"let\tme\n", "", PasswordTyping::as_it_is},  // later blanks too
        {"le\"tmei", "", PasswordTyping::as_it_is},   // a quote inside is an ordinary character
        {"\x03\x01\xdb\xff\x7f\x80z", "", PasswordTyping::as_it_is},
        {" letmei", "", PasswordTyping::inside_quotes},
        {"\tletmei", "", PasswordTyping::inside_quotes},
        {"\nletmei", "", PasswordTyping::inside_quotes},
        {"let,mei", "", PasswordTyping::inside_quotes},
        {",,,,,,,", "", PasswordTyping::inside_quotes},
        {"\"letmei", "it starts with a double quote, so the login prompt can deliver it neither",
         PasswordTyping::impossible},
        {" let\"me", "it starts with a blank and holds a double quote", PasswordTyping::impossible},
        {"le,t\"me", "it holds a comma and holds a double quote", PasswordTyping::impossible},
        {"short", "it has 5 characters; the password must have exactly 7",
         PasswordTyping::as_it_is},
        {"", "it has 0 characters", PasswordTyping::as_it_is},
        {"letmein1", "it has 8 characters", PasswordTyping::as_it_is},
        {"let\bmei", "code 8 (Backspace), which the login prompt takes as an editing key",
         PasswordTyping::as_it_is},
        {"let\rmei", "code 13 (Enter)", PasswordTyping::as_it_is},
        {"let\x1bmei", "code 27 (Escape)", PasswordTyping::as_it_is},
        {std::string("let\0mei", 7), "code 0", PasswordTyping::as_it_is},
    };
    for (const auto& c : cases) {
        const std::string problem = password_problem(c.password);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << '"' << c.password << '"';
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos)
                << '"' << c.password << "\": " << problem;
        }
        EXPECT_EQ(password_typing(c.password), c.typing) << '"' << c.password << '"';
    }
}

// The typing rules against the login prompt's own field parser, over every 7-character
// password of the characters that matter to it.
TEST(PasswordRules, AgreeWithTheFieldParser) {
    constexpr std::array<char, 6> kAlphabet{'a', ' ', '\t', '\n', ',', '"'};
    const auto field_of = [](const std::string& typed) {
        InputLine line;
        std::copy(typed.begin(), typed.end(), line.characters.begin());
        line.length = typed.size();
        return std::string(parse_field(line).bytes());
    };
    std::array<std::size_t, 7> digits{};
    std::string password(7, 'a');
    for (;;) {
        for (std::size_t i = 0; i < digits.size(); ++i) {
            password[i] = kAlphabet[digits[i]];
        }
        const bool as_is = field_of(password) == password;
        const bool quoted = field_of("\"" + password + "\"") == password;
        const PasswordTyping expected = as_is    ? PasswordTyping::as_it_is
                                        : quoted ? PasswordTyping::inside_quotes
                                                 : PasswordTyping::impossible;
        ASSERT_EQ(password_typing(password), expected) << '"' << password << '"';
        ASSERT_EQ(password_problem(password).empty(), as_is || quoted) << '"' << password << '"';
        std::size_t i = 0;
        while (i < digits.size() && ++digits[i] == kAlphabet.size()) {
            digits[i++] = 0;
        }
        if (i == digits.size()) {
            break;
        }
    }
}

}  // namespace
}  // namespace accessgate
