// The user's commands in the real main window (offscreen), dialogs answered by script. Each
// repetition is one command, so median and spread are those of single commands. The time
// includes the events the command leaves (layout and painting of the list view).
//
//   kolvaro_bench_window [benchmark flags]
//   kolvaro_bench_window --peak-memory REGISTER_FILE   (peak resident size after "Öffnen", a
//                                                       search, an edit and an export)
//   kolvaro_bench_window --first-use REGISTER_FILE     (start-up to the first paint, then each
//                                                       command once, as a fresh process sees it)

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/TformMain.h"
#include "bench/BenchData.h"
#include "bench/ProcessStatus.h"
#include "platform/DialogService.h"
#include "platform/HeapSettings.h"

namespace bench {
namespace {

// Answers the dialogs a benchmark's commands open; anything else is noted as a fault.
class ScriptedAnswers : public platform::DialogService {
public:
    explicit ScriptedAnswers(std::string openPath) : FOpenPath(std::move(openPath)) {}
    // The file "Exportieren" writes to; none (an unexpected dialog) until one is set.
    void SetExportPath(std::string path) { FExportPath = std::move(path); }

    platform::MessageAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override {
        if (request.buttons == platform::MessageButtons::YesNo) {
            // Yes to deleting; No to saving before another file opens.
            return request.icon == platform::MessageIcon::Question ? platform::MessageAnswer::Yes
                                                                   : platform::MessageAnswer::No;
        }
        // Noted rather than thrown, since an exception here would cut through the form's running
        // command. CheckNothingUnexpected throws once the command has returned.
        FUnexpected.push_back(request.text);
        return platform::MessageAnswer::Ok;
    }

    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest& request) override {
        if (request.kind == platform::FileDialogKind::Open) {
            return FOpenPath;
        }
        if (!FExportPath.empty()) {
            return FExportPath;
        }
        FUnexpected.push_back("save dialog");
        return std::nullopt;
    }

    // Throws with the first unexpected box, so the benchmark reports it.
    void CheckNothingUnexpected() {
        if (!FUnexpected.empty()) {
            const std::string text = FUnexpected.front();
            // Emptied before the throw, as the window is shared: otherwise the next benchmark
            // would report this box again.
            FUnexpected.clear();
            throw std::runtime_error("unexpected dialog: " + text);
        }
    }

private:
    std::string FOpenPath;
    std::string FExportPath;
    std::vector<std::string> FUnexpected;
};

template <class T>
T* ControlOf(TformMain& form, const char* name) {
    T* control = form.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return control;
}

struct Window {
    explicit Window(const std::string& path) : answers(path), form(answers, GermanLocale()) {
        form.resize(1024, 768);
        form.show();
        form.mnuOeffnenClick();
        QCoreApplication::processEvents();
        answers.CheckNothingUnexpected();
    }
    template <class T>
    T* Control(const char* name) {
        return ControlOf<T>(form, name);
    }

    // Declared before the form, which is given a reference to it on construction: members are
    // destroyed in reverse order, so the answers outlive the form.
    ScriptedAnswers answers;
    TformMain form;
};

// One window per size, opened once and shared by the commands (which run in an order that
// keeps each one meaningful: the deleting and editing ones come late, opening again last).
std::map<int, std::unique_ptr<Window>>& Windows() {
    static std::map<int, std::unique_ptr<Window>> windows;
    return windows;
}

Window& SharedWindow(int records) {
    auto& slot = Windows()[records];
    // Opening happens in the first benchmark of a size, before its clock starts. If it throws, the
    // slot stays empty and the next benchmark tries again.
    if (!slot) {
        slot = std::make_unique<Window>(RegisterFile(records, FileEncoding::Utf8));
    }
    return *slot;
}

// Times one command and the events it leaves behind.
void TimeCommand(benchmark::State& state, Window& window, const std::function<void()>& command) {
    // The benchmarks use manual time, so just the span between the two readings counts and
    // whatever the caller prepares beforehand is free. The check for unexpected boxes comes after
    // the time is taken.
    const double start = Now();
    command();
    QCoreApplication::processEvents();
    state.SetIterationTime(Now() - start);
    window.answers.CheckNothingUnexpected();
}

// Brings the shared window back to a common starting point after whatever the previous benchmark
// left. The events are processed here so that they are not charged to the next timed command.
void Reset(Window& window) {
    window.form.btnAlleClick();
    QCoreApplication::processEvents();
}

// With one iteration per repetition, this whole function runs anew for each repetition, and the
// reset with it. The same goes for the other bodies below.
void TitleListWindow(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.FillTitleList(); });
    }
}

void ChoiceListsWindow(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.FillChoiceLists(); });
    }
}

void NextCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    // Goes to the first record before each repetition, so that every timed step is the same one
    // and never runs into the end of the list.
    window.form.btnFirstClick();
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.btnNextClick(); });
    }
}

void PriorCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    // The mirror image of NextCommand: each timed step back starts from the last record.
    window.form.btnLastClick();
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.btnPriorClick(); });
    }
}

void TitleClickCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    auto* list = window.Control<QListView>("lbxTitel");
    // A click changes the current line; that signal runs lbxTitelClick.
    static int line = 0;
    for (auto _ : state) {
        // Jumps far through the list: with 10000 rows the lines are 7919, 5838, 3757 and so on.
        // The step is prime, so every row gets its turn unless the row count is a multiple of it.
        // The lower bound of 1 avoids a division by zero on an empty list.
        line = (line + 7919) % std::max(1, list->model()->rowCount());
        TimeCommand(state, window, [&] {
            list->selectionModel()->setCurrentIndex(list->model()->index(line, 0), QItemSelectionModel::ClearAndSelect);
        });
    }
}

void KeywordCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    auto* keywords = window.Control<QComboBox>("cbxStichwort");
    for (auto _ : state) {
        // Reset within the loop, so that each filter run starts from the same state and not from
        // the result of the one before.
        Reset(window);
        const int entry = keywords->findText(QString::fromStdString(GeneratorProbes().keyword), Qt::MatchFixedString);
        // Without this check an index of -1 would deselect the entry and the benchmark would time
        // some other filter.
        if (entry < 0) {
            throw std::runtime_error("the keyword list lacks " + GeneratorProbes().keyword);
        }
        keywords->setCurrentIndex(entry);
        // The entry is chosen before the clock starts; the timed part calls the handler directly.
        TimeCommand(state, window, [&] { window.form.cbxStichwortChange(); });
    }
}

void SearchCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    for (auto _ : state) {
        Reset(window);
        // The text is entered outside the timed part, which covers the button's handler alone.
        window.Control<QLineEdit>("ebxSuchen")->setText(QString::fromStdString(GeneratorProbes().searchText));
        TimeCommand(state, window, [&] { window.form.btnSuchenClick(); });
    }
}

void ApplyCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    auto* description = window.Control<QPlainTextEdit>("ebxBeschreibung");
    // Numbers the additions across repetitions and sizes, so that no two of them are alike and the
    // text differs from the stored one each time. The description grows by one line per repetition
    // where the same record stays current.
    static int edit = 0;
    for (auto _ : state) {
        description->setPlainText(description->toPlainText() + QStringLiteral("\nNachtrag %1").arg(++edit));
        TimeCommand(state, window, [&] { window.form.btnUebernehmenClick(); });
    }
}

// "Neu", a date and a title typed, "Übernehmen": adding a record, timed as one.
void AddRecord(TformMain& form, const std::function<void()>& settle, int number) {
    form.btnNewClick();
    settle();
    form.findChild<QLineEdit*>(QStringLiteral("ebxDatum"))->setText(QStringLiteral("02.01.2027"));
    form.findChild<QLineEdit*>(QStringLiteral("ebxTitel"))->setText(QStringLiteral("Neu %1").arg(number));
    form.btnUebernehmenClick();
}

void NewApplyCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    static int added = 0;
    for (auto _ : state) {
        TimeCommand(state, window, [&] {
            AddRecord(
                window.form, [] { QCoreApplication::processEvents(); }, ++added);
        });
    }
}

void DeleteCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    Reset(window);
    // Each repetition deletes from the shared window and nothing is put back, which is why this
    // command stands after those that need the full list.
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.btnDeleteClick(); });
    }
}

// Needs no reset, as opening replaces the contents. If the form asks about saving the changes left
// by the earlier commands, the scripted answer is No, so the file stays as it was for the
// following repetitions.
void OpenCommand(benchmark::State& state, int records) {
    Window& window = SharedWindow(records);
    for (auto _ : state) {
        TimeCommand(state, window, [&] { window.form.mnuOeffnenClick(); });
    }
    state.counters["records"] = window.form.DataSet().RecordCount();
}

// This and Max are handed to the library as extra statistics over the repetitions' times; `values`
// must not be empty.
double Min(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void RegisterAll() {
    using Body = void (*)(benchmark::State&, int);
    const std::pair<const char*, Body> commands[] = {
        {"TitleList/Window", TitleListWindow},
        {"ChoiceLists/Window", ChoiceListsWindow},
        {"Command.btnNextClick/Window", NextCommand},
        {"Command.btnPriorClick/Window", PriorCommand},
        {"Command.lbxTitelClick/Window", TitleClickCommand},
        {"Command.cbxStichwortChange/Window", KeywordCommand},
        {"Command.btnSuchenClick/Window", SearchCommand},
        {"Command.btnUebernehmenClick/Window", ApplyCommand},
        {"Command.btnNewClick+btnUebernehmenClick/Window", NewApplyCommand},
        {"Command.btnDeleteClick/Window", DeleteCommand},
        {"Command.mnuOeffnenClick/Window", OpenCommand},
    };
    for (const int n : BenchSizes()) {
        for (const auto& [name, body] : commands) {
            const bool open = std::string_view(name).starts_with("Command.mnuOeffnen");
            benchmark::RegisterBenchmark(
                (std::string(name) + "/" + std::to_string(n)).c_str(),
                [body = body, n](benchmark::State& state) { RunGuarded(state, [&] { body(state, n); }); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(open ? 7 : 21)
                ->ComputeStatistics("min", Min)
                ->ComputeStatistics("max", Max);
        }
    }
}

// The peak resident size after "Öffnen", and after a session's work on top of it: a search, an
// edit applied and an export of every record (which needs a register whose records all have a
// date; the export refuses one without).
int PeakMemory(const std::string& path) {
    const long long before = StatusBytes("VmHWM");
    Window window(path);
    const long long afterOpen = StatusBytes("VmHWM");
    const long long residentAfterOpen = StatusBytes("VmRSS");
    window.Control<QLineEdit>("ebxSuchen")->setText(QString::fromStdString(GeneratorProbes().searchText));
    window.form.btnSuchenClick();
    QCoreApplication::processEvents();
    const long long afterSearch = StatusBytes("VmHWM");
    Reset(window);
    auto* description = window.Control<QPlainTextEdit>("ebxBeschreibung");
    description->setPlainText(description->toPlainText() + QStringLiteral("\nNachtrag"));
    window.form.btnUebernehmenClick();
    QCoreApplication::processEvents();
    const long long afterApply = StatusBytes("VmHWM");
    const std::string exportPath = path + ".export.htm";
    window.answers.SetExportPath(exportPath);
    window.form.mnuExportierenClick();
    QCoreApplication::processEvents();
    window.answers.CheckNothingUnexpected();
    if (!std::filesystem::exists(exportPath)) {
        throw std::runtime_error("the export wrote nothing");
    }
    std::filesystem::remove(exportPath);
    std::string name = std::filesystem::path(path).stem().string();
    if (name.starts_with("register-")) {
        name.erase(0, 9);
    }
    std::printf(
        "{\"name\": \"window-%s\", \"file\": \"%s\", \"file_bytes\": %llu, \"records\": %d, \"peak_rss_bytes\": %lld, "
        "\"peak_rss_after_open_bytes\": %lld, \"peak_rss_after_search_bytes\": %lld, "
        "\"peak_rss_after_apply_bytes\": %lld, \"rss_after_open_bytes\": %lld, \"peak_rss_before_open_bytes\": %lld}\n",
        name.c_str(), path.c_str(), static_cast<unsigned long long>(FileSize(path)),
        window.form.DataSet().RecordCount(), StatusBytes("VmHWM"), afterOpen, afterSearch, afterApply,
        residentAfterOpen, before);
    return 0;
}

// Notes the first paint of any widget of one window.
class PaintProbe : public QObject {
public:
    // A filter on the application sees the events of every object in the GUI thread, so child
    // widgets need no filter of their own.
    explicit PaintProbe(QWidget& window) : FWindow(window) { qApp->installEventFilter(this); }
    ~PaintProbe() override { qApp->removeEventFilter(this); }
    bool Painted() const { return FPainted; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Compares the top-level window, so that a paint of any child counts but one of a
            // separate window does not.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->window() == &FWindow) {
                FPainted = true;
            }
        }
        // Lets the event go on to its widget. The flag is thus set before the painting itself, but
        // a caller that checks it after processEvents sees it when the painting is done.
        return false;
    }

private:
    QWidget& FWindow;
    bool FPainted = false;
};

// The wall clock, because the start may have been read by another process before this one existed.
double RealtimeSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void PrintFigure(const char* name, double milliseconds) {
    std::printf("{\"name\": \"%s\", \"ms\": %.3f}\n", name, milliseconds);
    // Flushed line by line, so the figures so far are kept if a later command fails.
    std::fflush(stdout);
}

// A profile of one command's first use: run under `perf record -D -1 --control fifo:CTL,ACK`
// with $KOLVARO_PERF_CONTROL=CTL, $KOLVARO_PERF_ACK=ACK and $KOLVARO_PERF_COMMAND naming the
// command ("Command.cbxStichwortChange"); perf then samples only while that command runs.
class PerfWindow {
public:
    PerfWindow() {
        const char* control = std::getenv("KOLVARO_PERF_CONTROL");
        const char* ack = std::getenv("KOLVARO_PERF_ACK");
        const char* command = std::getenv("KOLVARO_PERF_COMMAND");
        if (control != nullptr && ack != nullptr && command != nullptr) {
            FControl.open(control);
            FAck.open(ack);
            FCommand = command;
        }
    }
    void Enable(const char* name) const { Tell(name, "enable"); }
    void Disable(const char* name) const { Tell(name, "disable"); }

private:
    void Tell(const char* name, const char* what) const {
        if (FControl.is_open() && FCommand == name) {
            FControl << what << std::endl;
            std::string answer;
            std::getline(FAck, answer);
        }
    }
    mutable std::ofstream FControl;
    mutable std::ifstream FAck;
    std::string FCommand;
};

// As `kolvaro FILE` does it: the window shown, the file opened at start, the window painted. The
// start is $KOLVARO_BENCH_T0_NS (the wall clock in nanoseconds just before the process was
// started), else the start of main. Then every command once, the first use after opening.
int FirstUse(const std::string& path, double mainStart) {
    double start = mainStart;
    if (const char* t0 = std::getenv("KOLVARO_BENCH_T0_NS"); t0 != nullptr && *t0 != '\0') {
        start = static_cast<double>(std::strtoll(t0, nullptr, 10)) * 1e-9;
    }
    ScriptedAnswers answers(path);
    TformMain form(answers, GermanLocale());
    form.resize(1024, 768);
    {
        PaintProbe probe(form);
        form.show();
        form.OpenFileAtStart(path);
        while (!probe.Painted()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        PrintFigure("Startup.FirstPaint", (RealtimeSeconds() - start) * 1000);
    }
    answers.CheckNothingUnexpected();

    auto* titles = ControlOf<QListView>(form, "lbxTitel");
    auto* categories = ControlOf<QComboBox>(form, "cbxSpeziell");
    auto* dates = ControlOf<QComboBox>(form, "cbxDatum");
    auto* letters = ControlOf<QComboBox>(form, "cbxBuchstabe");
    auto* keywords = ControlOf<QComboBox>(form, "cbxStichwort");
    const auto pick = [](QComboBox* box, const std::string& text) {
        const int entry = box->findText(QString::fromStdString(text), Qt::MatchFixedString);
        box->setCurrentIndex(entry >= 0 ? entry : std::min(1, box->count() - 1));
    };
    const PerfWindow perf;
    const auto time = [&answers, &perf](const char* name, const std::function<void()>& command) {
        perf.Enable(name);
        const double begin = Now();
        command();
        QCoreApplication::processEvents();
        const double end = Now();
        perf.Disable(name);
        PrintFigure(name, (end - begin) * 1000);
        answers.CheckNothingUnexpected();
    };
    // Adding a record, the command used most, first of all: what it prepares lazily is paid here.
    time("Command.btnNewClick+btnUebernehmenClick", [&] {
        AddRecord(
            form, [] { QCoreApplication::processEvents(); }, 1);
    });
    time("Command.btnPriorClick", [&] { form.btnPriorClick(); });
    time("Command.btnNextClick", [&] { form.btnNextClick(); });
    time("Command.btnFirstClick", [&] { form.btnFirstClick(); });
    time("Command.btnLastClick", [&] { form.btnLastClick(); });
    time("Command.lbxTitelClick", [&] {
        titles->selectionModel()->setCurrentIndex(titles->model()->index(titles->model()->rowCount() / 2, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    });
    time("Command.btnSuchenClick", [&] {
        ControlOf<QLineEdit>(form, "ebxSuchen")->setText(QString::fromStdString(GeneratorProbes().searchText));
        form.btnSuchenClick();
    });
    time("Command.btnAlleClick", [&] { form.btnAlleClick(); });
    pick(categories, GeneratorProbes().category);
    time("Command.cbxSpeziellChange", [&] { form.cbxSpeziellChange(); });
    dates->setCurrentIndex(std::min(dates->count() - 1, dates->count() / 2));
    time("Command.cbxDatumChange", [&] { form.cbxDatumChange(); });
    pick(letters, "A");
    time("Command.cbxBuchstabeChange", [&] { form.cbxBuchstabeChange(); });
    pick(keywords, GeneratorProbes().keyword);
    time("Command.cbxStichwortChange", [&] { form.cbxStichwortChange(); });
    // Opening the keyword list, which holds every keyword spelling of the register.
    time("Popup.cbxStichwort", [&] { keywords->showPopup(); });
    keywords->hidePopup();
    time("Command.btnAllgemeinClick", [&] { form.btnAllgemeinClick(); });
    form.btnAlleClick();
    QCoreApplication::processEvents();
    time("Command.btnUebernehmenClick", [&] {
        auto* description = ControlOf<QPlainTextEdit>(form, "ebxBeschreibung");
        description->setPlainText(description->toPlainText() + QStringLiteral("\nNachtrag"));
        form.btnUebernehmenClick();
    });
    time("Command.btnNewClick", [&] { form.btnNewClick(); });
    time("Command.btnDeleteClick", [&] { form.btnDeleteClick(); });
    time("Command.btnNewClick+btnUebernehmenClick.Repeated", [&] {
        AddRecord(
            form, [] { QCoreApplication::processEvents(); }, 2);
    });
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const double mainStart = bench::RealtimeSeconds();
    platform::SetUpHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // The modes that measure one file in a process of their own.
    const std::pair<std::string_view, std::function<int(const std::string&)>> modes[] = {
        {"--peak-memory", bench::PeakMemory},
        {"--first-use", [mainStart](const std::string& path) { return bench::FirstUse(path, mainStart); }},
    };
    for (const auto& [flag, mode] : modes) {
        if (argc == 3 && std::string_view(argv[1]) == flag) {
            try {
                return mode(argv[2]);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
                return 1;
            }
        }
    }
    bench::RegisterAll();
    const int status = bench::RunBenchmarkMain(argc, argv);
    // The windows must go before the application object does.
    bench::Windows().clear();
    return status;
}
