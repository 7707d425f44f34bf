// The real program and the portal it trusts: built as a default build is,
// it reaches the portal's pages over TLS, loads them and hands a login off
// when the portal's certificate is good, and loads nothing and hands
// nothing off when it is not; and a login whose user id would add fields
// to the loader's argument starts no loader.
//
// The certificates are the test's own: a certificate authority made for
// the run, and the portal's certificate for 127.0.0.1 signed by it (or,
// for the bad case, by another authority that nobody trusts). The system's
// TLS library trusts what the machine's certificate bundle holds
// (/etc/ssl/certs/ca-certificates.crt, read by GnuTLS for glib-networking,
// which has no setting of its own for it), so the launcher of the good
// case runs in a mount namespace of its own in which that file is the
// machine's bundle plus the test's authority. Nothing of the program is
// changed for it, and the machine's own bundle is not touched.
#include "RealLauncher.h"

#include "support/Files.h"
#include "support/LoaderRecord.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace quarrow::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "Quarrow 微端";
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Runs a tool to its end with its output in `log`; whether it succeeded.
bool run(const std::vector<std::string>& argv, const std::string& log)
{
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int none = open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (none >= 0) dup2(none, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command that runs a program in a mount namespace of its own in
// which the machine's certificate bundle is `bundle`. Only root may make
// one; anyone else makes a user namespace first, where the kernel allows it.
std::vector<std::string> withTrustedBundle(const std::string& bundle)
{
    std::vector<std::string> command{"unshare"};
    if (geteuid() != 0) command.push_back("--map-root-user");
    command.insert(command.end(), {"--mount", "--propagation", "private", "sh", "-c",
                                   std::string("mount --bind \"$0\" ") + kSystemBundle + " && exec \"$@\"", bundle});
    return command;
}

} // namespace

class PortalSafety : public RealLauncher {
protected:
    // Makes the test's two authorities and the portal's certificate for
    // 127.0.0.1 signed by each; then the machine's bundle with the trusted
    // authority added.
    void makeCertificates()
    {
        tls = folder + "/tls";
        fs::create_directories(tls);
        const std::string log = tls + "/openssl.log";
        const auto key = [&](const std::string& name) {
            return std::vector<std::string>{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                            "-keyout", tls + "/" + name + ".key"};
        };
        std::ofstream(tls + "/server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                              "basicConstraints=CA:FALSE\n"
                                              "keyUsage=critical,digitalSignature\n"
                                              "extendedKeyUsage=serverAuth\n";
        for (const std::string authority : {"trusted-ca", "stranger-ca"}) {
            std::vector<std::string> ca{"openssl", "req", "-x509"};
            for (const std::string& a : key(authority)) ca.push_back(a);
            ca.insert(ca.end(), {"-out", tls + "/" + authority + ".pem", "-days", "2", "-subj",
                                 "/CN=Quarrow test " + authority, "-addext", "basicConstraints=critical,CA:TRUE",
                                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
            ASSERT_TRUE(run(ca, log)) << ReadFile(log);
            const std::string server = "server-from-" + authority;
            std::vector<std::string> request{"openssl", "req", "-new"};
            for (const std::string& a : key(server)) request.push_back(a);
            request.insert(request.end(), {"-out", tls + "/" + server + ".csr", "-subj", "/CN=127.0.0.1"});
            ASSERT_TRUE(run(request, log)) << ReadFile(log);
            ASSERT_TRUE(run({"openssl", "x509", "-req", "-in", tls + "/" + server + ".csr", "-CA",
                             tls + "/" + authority + ".pem", "-CAkey", tls + "/" + authority + ".key", "-set_serial",
                             "1", "-days", "2", "-extfile", tls + "/server.ext", "-out", tls + "/" + server + ".pem"},
                            log))
                << ReadFile(log);
        }
        ASSERT_TRUE(fs::exists(kSystemBundle)) << "the machine has no certificate bundle " << kSystemBundle
                                               << " (Debian's ca-certificates)";
        std::ofstream(tls + "/bundle.crt") << ReadFile(kSystemBundle) << ReadFile(tls + "/trusted-ca.pem");
        const std::vector<std::string> probe = [&] {
            std::vector<std::string> c = withTrustedBundle(tls + "/bundle.crt");
            c.push_back("true");
            return c;
        }();
        if (!run(probe, log)) GTEST_SKIP() << "no mount namespace can be made here: " << ReadFile(log);
    }

    // Serves the test portal over TLS, on the launcher's port, with the
    // certificate that `authority` signed.
    void serveOverTls(const std::string& authority)
    {
        portal->stop();
        portal = std::make_unique<PortalServer>(tls);
        portal->setTls(tls + "/server-from-" + authority + ".pem", tls + "/server-from-" + authority + ".key");
        std::string error;
        ASSERT_TRUE(portal->start(QUARROW_E2E_PORTAL_ROOT, QUARROW_E2E_PORT, error)) << error;
    }

    Start overTls() const
    {
        Start how;
        how.program = QUARROW_E2E_TLS_LAUNCHER;
        how.wrapper = withTrustedBundle(tls + "/bundle.crt");
        return how;
    }

    std::string tls;
};

TEST_F(PortalSafety, OverTlsWithAGoodCertificateThePageLoadsAndTheLoginHandsOff)
{
    makeCertificates();
    if (IsSkipped() || HasFatalFailure()) return;
    serveOverTls("trusted-ca");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(startLauncher(overTls()));
    ASSERT_TRUE(logIn("tls player"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(loaderRecord); })) << "no loader was started:\n" << launcherLog();
    ASSERT_TRUE(waitForLauncherEnd()) << "the launcher did not end after the login";
    EXPECT_EQ("exited with status 0", launcherEnding()) << launcherLog();

    const std::vector<std::string> args = ReadLoaderRecord(loaderRecord).arguments;
    ASSERT_EQ(2u, args.size());
    EXPECT_TRUE(std::regex_match(args[1], std::regex("ID=tls player,Key=userid-tls%20player&time-[0-9]+&sign-[0-9a-f]{32}"
                                                     ",PID=ZUVO_,PROCPARA=66666")))
        << args[1];
    // The server speaks nothing but TLS: the page and its reports came that
    // way.
    EXPECT_THAT(portal->requests(), ::testing::Contains("/games/vadmo/dlq/"));
}

TEST_F(PortalSafety, OverTlsWithACertificateNobodyTrustsNothingLoadsAndNothingIsHandedOff)
{
    makeCertificates();
    if (IsSkipped() || HasFatalFailure()) return;
    serveOverTls("stranger-ca");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(startLauncherOnly(overTls()));
    // The engine refuses the certificate during the handshake, and the
    // portal sees that happen.
    const auto refused = [&] {
        for (const std::string& line : lines(ReadFile(portal->logPath()))) {
            if (line.rfind("TLS handshake failed: ", 0) == 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(refused, 60000)) << "the launcher never tried the portal:\n" << launcherLog();
    ASSERT_TRUE(waitUntil([&] { return background() && overlay(); }, 60000)) << launcherLog();

    // Not one request got through: no page, no script, no report, no login.
    EXPECT_THAT(portal->requests(), ::testing::IsEmpty());
    EXPECT_TRUE(launcherRunning()) << launcherEnding() << "\n" << launcherLog();
    EXPECT_FALSE(fs::exists(loaderRecord));
    const std::optional<ScreenWindow> back = background();
    ASSERT_TRUE(back.has_value());
    origin = POINT{back->rect.left, back->rect.top};
    EXPECT_NE(RGB(kPageColour.r, kPageColour.g, kPageColour.b),
              probe->pixel(origin.x + kPanel.right - 10, origin.y + kPanel.bottom - 10))
        << "the panel shows the portal's page";
}

// A user id that would add fields to the loader's argument ends the hand-off
// as any failed one does: the launcher closes, says so once, and no loader
// starts.
TEST_F(PortalSafety, AUserIdWithACommaStartsNoLoaderAndIsToldOnce)
{
    ASSERT_TRUE(startLauncher());
    ASSERT_TRUE(logIn("evil,pid=x"));
    ASSERT_TRUE(answerMessageBox(kCaption)) << "no message told the user:\n" << launcherLog();
    ASSERT_TRUE(waitForLauncherEnd()) << "the launcher did not end after the failed hand-off";
    EXPECT_EQ("exited with status 0", launcherEnding()) << launcherLog();
    EXPECT_FALSE(fs::exists(loaderRecord)) << ReadFile(loaderRecord);
    std::vector<std::string> said;
    for (const std::string& line : lines(launcherLog())) {
        if (line.rfind("quarrow-launcher: ", 0) == 0) said.push_back(line);
    }
    EXPECT_THAT(said, ::testing::ElementsAre("quarrow-launcher: the game was not started: the login address's "
                                             "\"userid\" holds a quotation mark, a comma or a control character"));
}

} // namespace quarrow::test
