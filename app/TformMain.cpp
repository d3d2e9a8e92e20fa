#include "app/TformMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QListView>
#include <QScreen>

#include <array>

#include "about/TformAbout.h"
#include "app/ChoiceListModel.h"
#include "app/CounterBoxes.h"
#include "app/DocumentsFolder.h"
#include "app/DropDownLists.h"
#include "app/GroupBoxFrames.h"
#include "app/MenuTitleHighlight.h"
#include "app/TitleListModel.h"
#include "export/HtmlDocument.h"
#include "platform/qt/RunGuarded.h"
#include "ui_TformMain.h"

namespace {

// The title list's line height at 96 dpi.
constexpr int kTitleLineHeight = 13;

app::ChoiceListModel* AttachChoiceList(QComboBox* list) {
    auto* model = new app::ChoiceListModel(list);
    list->setModel(model);
    // The box keeps its designed size; sizing it to its contents would measure every entry.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The popup lays out tens of thousands of lines of one height without asking each.
    if (auto* popup = qobject_cast<QListView*>(list->view())) {
        popup->setUniformItemSizes(true);
    }
    return model;
}

}  // namespace

TformMain::TformMain(platform::DialogService& dialogs, const platform::LocaleServices& locale, QWidget* parent)
    : QMainWindow(parent),
      FUi(std::make_unique<Ui::TformMain>()),
      FTitleModel(nullptr),
      FDatumModel(nullptr),
      FSpeziellModel(nullptr),
      FStichwortModel(nullptr),
      FDialogs(dialogs),
      FLocale(locale),
      cds1(locale),
      FJournal(app::JournalFolder()),
      OpenDialog1(platform::FileDialogKind::Open, "XML|*.xml", "", false),
      SaveDialog1(platform::FileDialogKind::Save, "XML|*.xml", ".xml", false),
      SaveDialog2(platform::FileDialogKind::Save, "HTML|*.htm", ".htm", true),
      FProductUrl(exporter::kDefaultProductUrl) {
    FUi->setupUi(this);
    // A single fixed border with a minimise button and a close box, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // What window lists and a minimised window show, instead of the long caption.
    setWindowIconText(QStringLiteral("Kolvaro"));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FTitleModel = new app::TitleListModel(kTitleLineHeight, this);
    FUi->lbxTitel->setModel(FTitleModel);
    FDatumModel = AttachChoiceList(FUi->cbxDatum);
    FSpeziellModel = AttachChoiceList(FUi->cbxSpeziell);
    FStichwortModel = AttachChoiceList(FUi->cbxStichwort);

    FitLabelsToText();
    app::MakeCountersReadable(FUi->ebxDsnr, FUi->ebxDsanzahl);
    app::DrawGroupBoxesAsDesigned(this);
    app::HighlightCurrentMenuTitle(menuBar());
    app::DropListsBelowTheirBoxes(this);
    ConnectHandlers();
    FormCreate();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

TformMain::~TformMain() = default;

void TformMain::FitLabelsToText() {
    // The designed sizes are those of "MS Sans Serif"; a label grows where the font in use
    // needs more room, so no caption is cut. A right-aligned label keeps its right edge.
    for (QLabel* label : FUi->ClientArea->findChildren<QLabel*>()) {
        label->ensurePolished();
        const QSize needed = label->sizeHint();
        QRect bounds = label->geometry();
        if (needed.width() > bounds.width()) {
            if (label->alignment() & Qt::AlignRight) {
                bounds.setLeft(bounds.right() + 1 - needed.width());
            } else {
                bounds.setWidth(needed.width());
            }
        }
        if (needed.height() > bounds.height()) {
            bounds.setHeight(needed.height());
        }
        label->setGeometry(bounds);
    }
}

void TformMain::ConnectHandlers() {
    connect(FUi->mnuOeffnen, &QAction::triggered, this, &TformMain::mnuOeffnenClick);
    connect(FUi->mnuSpeichern, &QAction::triggered, this, &TformMain::mnuSpeichernClick);
    connect(FUi->mnuSpeichernunter, &QAction::triggered, this, &TformMain::mnuSpeichernunterClick);
    connect(FUi->mnuExportieren, &QAction::triggered, this, &TformMain::mnuExportierenClick);
    connect(FUi->mnuBeenden, &QAction::triggered, this, &TformMain::mnuBeendenClick);
    connect(FUi->mnuAbout, &QAction::triggered, this, &TformMain::mnuAboutClick);

    connect(FUi->btnFirst, &QPushButton::clicked, this, &TformMain::btnFirstClick);
    connect(FUi->btnPrior, &QPushButton::clicked, this, &TformMain::btnPriorClick);
    connect(FUi->btnNext, &QPushButton::clicked, this, &TformMain::btnNextClick);
    connect(FUi->btnLast, &QPushButton::clicked, this, &TformMain::btnLastClick);
    connect(FUi->btnNew, &QPushButton::clicked, this, &TformMain::btnNewClick);
    connect(FUi->btnDelete, &QPushButton::clicked, this, &TformMain::btnDeleteClick);
    connect(FUi->btnUebernehmen, &QPushButton::clicked, this, &TformMain::btnUebernehmenClick);
    // A change of the current line by mouse or keyboard; FillTitleList blocks the signal.
    connect(FUi->lbxTitel->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TformMain::lbxTitelClick);
    // The highlight stays on the current record's line whatever the view does with a press.
    connect(FUi->lbxTitel->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TformMain::KeepTitleSelection);

    connect(FUi->btnAlle, &QPushButton::clicked, this, &TformMain::btnAlleClick);
    connect(FUi->btnAllgemein, &QPushButton::clicked, this, &TformMain::btnAllgemeinClick);
    // `activated` comes only from a user's pick, never from filling or emptying a list.
    connect(FUi->cbxSpeziell, &QComboBox::activated, this, &TformMain::cbxSpeziellChange);
    connect(FUi->cbxDatum, &QComboBox::activated, this, &TformMain::cbxDatumChange);
    connect(FUi->cbxBuchstabe, &QComboBox::activated, this, &TformMain::cbxBuchstabeChange);
    connect(FUi->cbxStichwort, &QComboBox::activated, this, &TformMain::cbxStichwortChange);
    connect(FUi->btnSuchen, &QPushButton::clicked, this, &TformMain::btnSuchenClick);
}

void TformMain::FormCreate() {
    FModified = 0;
    const std::string documents = app::DocumentsFolder();
    OpenDialog1.SetInitialFolder(documents);
    SaveDialog1.SetInitialFolder(documents);
    // Until there is a register file, beside which the export dialog then starts.
    SaveDialog2.SetInitialFolder(documents);
    MarkFilterPanel("alle");
}

void TformMain::MarkFilterPanel(std::string_view filterKey) {
    struct FilterPanel {
        QFrame* panel;
        std::string_view key;
        QComboBox* list;
        QLineEdit* edit;
    };
    const std::array<FilterPanel, 7> panels = {{
        {FUi->panAlle, "alle", nullptr, nullptr},
        {FUi->panAllgemein, "allgemein", nullptr, nullptr},
        {FUi->panSpeziell, "speziell", FUi->cbxSpeziell, nullptr},
        {FUi->panDatum, "datum", FUi->cbxDatum, nullptr},
        {FUi->panTitel, "titel", FUi->cbxBuchstabe, nullptr},
        {FUi->panStichwort, "stichwort", FUi->cbxStichwort, nullptr},
        {FUi->panSuchen, "suchen", nullptr, FUi->ebxSuchen},
    }};
    for (const FilterPanel& entry : panels) {
        if (entry.key == filterKey) {
            // A raised outer and a lowered inner bevel, 2 pixels each.
            entry.panel->setFrameStyle(QFrame::Box | QFrame::Raised);
            entry.panel->setLineWidth(2);
            entry.panel->setMidLineWidth(0);
            continue;
        }
        entry.panel->setFrameStyle(QFrame::NoFrame);
        if (entry.list != nullptr) {
            entry.list->setCurrentIndex(-1);
        }
        if (entry.edit != nullptr) {
            entry.edit->clear();
        }
    }
}

void TformMain::mnuBeendenClick() {
    platform::RunGuarded(FDialogs, [&] { close(); });
}

void TformMain::mnuAboutClick() {
    platform::RunGuarded(FDialogs, [&] {
        // Also when it lies minimised or behind the main window, so "About" always reaches it.
        if (FAboutWindow != nullptr) {
            FAboutWindow->ShowInFront();
        }
    });
}

bool TformMain::MayClose() {
    bool mayClose = false;
    const bool ranToEnd = platform::RunGuarded(FDialogs, [&] { mayClose = FormClose(); });
    return ranToEnd && mayClose;
}

void TformMain::closeEvent(QCloseEvent* event) {
    if (MayClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}
