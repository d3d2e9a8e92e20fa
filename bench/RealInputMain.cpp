// The user's commands through real input: the program (`kolvaro FILE`) on an X server of its
// own, driven by XTest events, each timed from the input event to the screen's last change
// (bench/XSession). Each round is a fresh process: its first pass is every command's first use
// after opening, the passes after it the repeated use. Prints one JSON object per measurement.
//
//   kolvaro_bench_input --program KOLVARO --file REGISTER --work FOLDER [--rounds R] [--passes P]
//                       [--bridge]   (the accessibility bridge on: a screen reader's session)
//
// A button's press, which only draws the button pressed, is the harness's own overhead (input
// through the server, Qt's delivery, one small repaint, the settle detection); its median is
// reported as "Input.Overhead" and subtracted by the report.

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/TformMain.h"
#include "bench/BenchData.h"
#include "bench/XSession.h"
#include "platform/DialogService.h"

namespace bench {
namespace {

// The offscreen twin of the window only tells where the controls are; it opens nothing.
class NoDialogs : public platform::DialogService {
public:
    platform::MessageAnswer ShowMessageBox(const platform::MessageBoxRequest&) override {
        return platform::MessageAnswer::No;
    }
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
};

// Where the controls are, relative to the main window's top-left corner, as the same window
// lays them out offscreen (the window keeps its designed geometry, the fonts are the same).
struct Layout {
    std::map<std::string, Point> controls;
    Point dateiMenu;
    std::map<std::string, Point> menuItems;  // relative to the menu's popup
    Point titleLine(int line) const { return {titleFirstLine.x, titleFirstLine.y + line * titleLineHeight}; }
    Point titleFirstLine;
    int titleLineHeight = 13;
    Point windowSize;
};

Layout MeasureLayout() {
    NoDialogs dialogs;
    TformMain form(dialogs, GermanLocale());
    form.show();
    QCoreApplication::processEvents();
    Layout layout;
    for (const char* name : {"btnFirst", "btnPrior", "btnNext", "btnLast", "btnNew", "btnDelete", "btnUebernehmen",
                             "btnAlle", "btnAllgemein", "btnSuchen", "cbxSpeziell", "cbxDatum", "cbxBuchstabe",
                             "cbxStichwort", "ebxSuchen", "ebxDatum", "ebxTitel", "ebxBeschreibung"}) {
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        const QPoint centre = widget->mapTo(&form, widget->rect().center());
        layout.controls[name] = {centre.x(), centre.y()};
    }
    auto* titles = form.findChild<QListView*>(QStringLiteral("lbxTitel"));
    const QPoint first = titles->viewport()->mapTo(&form, QPoint(20, 6));
    layout.titleFirstLine = {first.x(), first.y()};
    auto* menu = form.findChild<QMenu*>(QStringLiteral("mnuDatei"));
    const QPoint title = form.menuBar()->mapTo(&form, form.menuBar()->actionGeometry(menu->menuAction()).center());
    layout.dateiMenu = {title.x(), title.y()};
    menu->ensurePolished();
    menu->adjustSize();
    for (QAction* action : menu->actions()) {
        const QPoint centre = menu->actionGeometry(action).center();
        layout.menuItems[action->objectName().toStdString()] = {centre.x(), centre.y()};
    }
    layout.windowSize = {form.width(), form.height()};
    return layout;
}

struct Options {
    std::string program;
    std::string file;
    std::string work;
    int rounds = 3;
    int passes = 6;
    bool bridge = false;
};

class Program {
public:
    Program(const Options& options, const std::string& display) : FStateFolder(options.work + "/input-state") {
        FPid = fork();
        if (FPid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            // The journal of the killed round before would be offered back at this start.
            setenv("XDG_STATE_HOME", FStateFolder.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            if (options.bridge) {
                setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
            } else {
                // Nor a desktop's screen reader through the session bus.
                unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            }
            execl(options.program.c_str(), options.program.c_str(), options.file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        // Closing would ask about the unsaved changes; the figures are taken.
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(FStateFolder, ignored);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    std::string FStateFolder;
    pid_t FPid = -1;
};

// Seconds since the epoch, the clock that file times are given in.
double WallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class Driver {
public:
    Driver(XSession& x, const Layout& layout, const Options& options, int round)
        : FX(x), FLayout(layout), FOptions(options), FRound(round) {}

    void Start(double start) {
        FWindow = FX.WaitForWindow("Kolvaro", 120);
        if (FWindow == 0) {
            throw std::runtime_error("the program's window did not appear");
        }
        const double ms = FX.WaitForSettle(start, FWindow, 0.3);
        const Point size = FX.Size(FWindow);
        if (size.x != FLayout.windowSize.x || size.y != FLayout.windowSize.y) {
            throw std::runtime_error("the window is not laid out as its offscreen twin");
        }
        FOrigin = FX.Origin(FWindow);
        FX.Focus(FWindow);
        Print("Input.Startup", ms);
    }

    // Every command once, in the order a session might take them.
    void Pass(bool first) {
        FFirst = first;
        ++FPass;
        // Adding a record: the command used most, first of all after opening.
        ClickButton("btnNew", "Input.btnNewClick");
        Click(FLayout.controls.at("ebxDatum"));
        Type("02.01.2027");
        Click(FLayout.controls.at("ebxTitel"));
        Type("Neu " + std::to_string(FRound) + " " + std::to_string(FPass));
        ClickButton("btnUebernehmen", "Input.btnUebernehmenClick.New");
        ClickButton("btnPrior", "Input.btnPriorClick");
        ClickButton("btnNext", "Input.btnNextClick");
        ClickButton("btnFirst", "Input.btnFirstClick");
        ClickButton("btnLast", "Input.btnLastClick");
        TimedPress(FLayout.titleLine(3 + FPass % 5), "Input.lbxTitelClick");
        ClickButton("btnAllgemein", "Input.btnAllgemeinClick");
        ClickButton("btnAlle", "Input.btnAlleClick");
        Choose("cbxSpeziell", GeneratorProbes().category, "Input.cbxSpeziellChange");
        Choose("cbxDatum", "1", "Input.cbxDatumChange");
        Choose("cbxBuchstabe", "A", "Input.cbxBuchstabeChange");
        Choose("cbxStichwort", GeneratorProbes().keyword, "Input.cbxStichwortChange");
        Click(FLayout.controls.at("ebxSuchen"));
        Type(GeneratorProbes().searchText);
        ClickButton("btnSuchen", "Input.btnSuchenClick");
        ClickButton("btnAlle", "");
        Click(FLayout.controls.at("ebxBeschreibung"));
        FX.Key("End");
        Type(" x");
        ClickButton("btnUebernehmen", "Input.btnUebernehmenClick.Edit");
        Delete();
        if (first || FPass == FOptions.passes) {
            Export();
        }
        // Last, since the commands after it would be a first use after opening again.
        if (FPass == FOptions.passes) {
            Open();
        }
    }

private:
    Point At(Point relative) const { return {FOrigin.x + relative.x, FOrigin.y + relative.y}; }

    void Print(const std::string& name, double ms) const {
        std::printf("{\"name\": \"%s\", \"use\": \"%s\", \"round\": %d, \"bridge\": %s, \"ms\": %.3f}\n", name.c_str(),
                    FFirst ? "first" : "repeat", FRound, FOptions.bridge ? "true" : "false", ms);
        std::fflush(stdout);
    }

    void Hover(Point relative) {
        FX.MoveTo(At(relative));
        FX.Settle(FWindow);
    }

    void Click(Point relative) {
        Hover(relative);
        FX.Button(true);
        FX.Button(false);
        FX.Settle(FWindow);
    }

    void Type(const std::string& text) {
        FX.Type(text);
        FX.Settle(FWindow);
    }

    // The press draws the button pressed (the overhead); the release runs the command.
    void ClickButton(const std::string& control, const std::string& name) {
        const std::vector<Window> before = FX.TopLevels();
        Hover(FLayout.controls.at(control));
        FX.Drain();
        double start = XSession::Now();
        FX.Button(true);
        Print("Input.Overhead", FX.WaitForSettle(start, FWindow));
        FX.Drain();
        start = XSession::Now();
        FX.Button(false);
        const double ms = FX.WaitForSettle(start, FWindow);
        ExpectNoNewWindow(before, control);
        if (!name.empty()) {
            Print(name, ms);
        }
    }

    // A box that a command was not to open (an error, say) would make every figure after it
    // meaningless.
    void ExpectNoNewWindow(const std::vector<Window>& before, const std::string& control) {
        if (FX.NewestWindow(before) != 0) {
            throw std::runtime_error("a window opened after " + control + " that none was to open");
        }
    }

    // Lists act on the press.
    void TimedPress(Point relative, const std::string& name) {
        const std::vector<Window> before = FX.TopLevels();
        Hover(relative);
        FX.Drain();
        const double start = XSession::Now();
        FX.Button(true);
        const double ms = FX.WaitForSettle(start, FWindow);
        FX.Button(false);
        FX.Settle(FWindow);
        if (!name.ends_with(".Popup")) {
            ExpectNoNewWindow(before, name);
        }
        Print(name, ms);
    }

    double TimedKey(const std::string& key) {
        FX.Drain();
        const double start = XSession::Now();
        FKeyAt = WallClock();
        FX.Key(key);
        return FX.WaitForSettle(start, FWindow);
    }

    // Opens the drop-down list with a click, finds the entry by typing its beginning (the
    // list's keyboard search) and takes it with Return, which runs the filter.
    void Choose(const std::string& control, const std::string& text, const std::string& name) {
        const std::vector<Window> before = FX.TopLevels();
        TimedPress(FLayout.controls.at(control), name + ".Popup");
        Type(text);
        Print(name, TimedKey("Return"));
        ExpectNoNewWindow(before, control);
    }

    Window AwaitNewWindow(const std::vector<Window>& before, const char* what) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (const Window window = FX.NewestWindow(before); window != 0) {
                return window;
            }
            FX.Settle(FWindow);
        }
        throw std::runtime_error(std::string("no ") + what + " appeared");
    }

    // "Löschen" with its box, answered by Return (Yes is the default button).
    void Delete() {
        const std::vector<Window> before = FX.TopLevels();
        Hover(FLayout.controls.at("btnDelete"));
        FX.Drain();
        double start = XSession::Now();
        FX.Button(true);
        FX.WaitForSettle(start, FWindow);
        FX.Drain();
        start = XSession::Now();
        FX.Button(false);
        const double box = FX.WaitForSettle(start, FWindow);
        const Window question = AwaitNewWindow(before, "question box");
        FX.Focus(question);
        FX.Settle(FWindow);
        const double answer = TimedKey("Return");
        FX.Focus(FWindow);
        Print("Input.btnDeleteClick.Box", box);
        Print("Input.btnDeleteClick.Yes", answer);
        Print("Input.btnDeleteClick", box + answer);
    }

    // Chooses a menu item of "Datei" and waits for the file dialog it opens.
    Window MenuDialog(const std::string& item, bool answerNoFirst) {
        std::vector<Window> before = FX.TopLevels();
        Click(FLayout.dateiMenu);
        const Window popup = AwaitNewWindow(before, "menu");
        before = FX.TopLevels();
        const Point origin = FX.Origin(popup);
        const Point centre = FLayout.menuItems.at(item);
        FX.MoveTo({origin.x + centre.x, origin.y + centre.y});
        FX.Settle(FWindow);
        FX.Button(true);
        FX.Button(false);
        FX.Settle(FWindow);
        Window dialog = AwaitNewWindow(before, "dialog");
        if (answerNoFirst) {
            // "Die Daten speichern?": Escape answers No.
            FX.Focus(dialog);
            FX.Settle(FWindow);
            FX.Key("Escape");
            FX.Settle(FWindow);
            dialog = AwaitNewWindow(before, "file dialog");
        }
        FX.Focus(dialog);
        FX.Settle(FWindow);
        return dialog;
    }

    // Types the path into the file dialog and takes it with Return; a completion list that
    // took the first Return gets a second one, which is then the one timed.
    double AcceptPath(Window dialog, const std::string& path) {
        FX.Type(path);
        FX.Settle(FWindow);
        double ms = TimedKey("Return");
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::vector<Window> open = FX.TopLevels();
            if (std::find(open.begin(), open.end(), dialog) == open.end()) {
                break;
            }
            ms = TimedKey("Return");
        }
        FX.Focus(FWindow);
        return ms;
    }

    void Export() {
        const Window dialog = MenuDialog("mnuExportieren", false);
        const std::string path =
            FOptions.work + "/export-" + std::to_string(FRound) + "-" + std::to_string(FPass) + ".htm";
        const double ms = AcceptPath(dialog, path);
        // Work that paints nothing, as the export after its dialog has closed, can end within
        // the settle time with every ping answered at once (the accessibility bridge has the
        // program answer between the two); the page gets its name last, so its change time
        // says when the export ended.
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) {
            throw std::runtime_error("the export wrote no file " + path);
        }
        const double named =
            static_cast<double>(status.st_ctim.tv_sec) + static_cast<double>(status.st_ctim.tv_nsec) * 1e-9;
        Print("Input.mnuExportierenClick", std::max(ms, (named - FKeyAt) * 1000));
        std::filesystem::remove(path);
    }

    void Open() {
        const Window dialog = MenuDialog("mnuOeffnen", true);
        Print("Input.mnuOeffnenClick", AcceptPath(dialog, FOptions.file));
    }

    XSession& FX;
    const Layout& FLayout;
    const Options& FOptions;
    int FRound;
    int FPass = 0;
    bool FFirst = true;
    Window FWindow = 0;
    Point FOrigin;
    double FKeyAt = 0;  // the wall clock at the last timed key, as file times count
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::runtime_error("missing value for " + std::string(arg));
            }
            return argv[++i];
        };
        if (arg == "--program") {
            options.program = value();
        } else if (arg == "--file") {
            options.file = std::filesystem::absolute(value()).string();
        } else if (arg == "--work") {
            options.work = std::filesystem::absolute(value()).string();
        } else if (arg == "--rounds") {
            options.rounds = std::stoi(value());
        } else if (arg == "--passes") {
            options.passes = std::stoi(value());
        } else if (arg == "--bridge") {
            options.bridge = true;
        } else {
            throw std::runtime_error("unknown option " + std::string(arg));
        }
    }
    if (options.program.empty() || options.file.empty() || options.work.empty()) {
        throw std::runtime_error(
            "usage: kolvaro_bench_input --program KOLVARO --file REGISTER --work FOLDER "
            "[--rounds R] [--passes P] [--bridge]");
    }
    return options;
}

int Run(const Options& options) {
    const Layout layout = MeasureLayout();
    const XServer server;
    XSession x(server.DisplayName());
    for (int round = 1; round <= options.rounds; ++round) {
        const double start = XSession::Now();
        const Program program(options, server.DisplayName());
        Driver driver(x, layout, options, round);
        driver.Start(start);
        for (int pass = 1; pass <= options.passes; ++pass) {
            driver.Pass(pass == 1);
        }
    }
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    // The twin that measures the layout needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        return bench::Run(bench::ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
}
