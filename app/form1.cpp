/*
 * Builds the wizard window in code and then drives it. The constructor lays out five tab pages,
 * the buttons and the links, connects every handler through Reporting, and runs FormCreate, which
 * reads the catalog version, makes the temp folder, opens the catalog and fills the vendor list.
 * Next checks the current page's input before moving on, stores the chosen device's size, and
 * prepares the photo step on entering page 3. Every page change goes through ShowPage inside a
 * NavigationScope, because the tab control's OnChanging refuses changes while NavigationAllowed is
 * false.
 */
#include "app/form1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/application.h"
#include "app/catalog_version.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form6.h"
#include "app/form_style.h"
#include "app/link_label.h"
#include "app/page_control.h"
#include "app/page_pictures.h"
#include "app/photo_step.h"
#include "app/side_window.h"
#include "app/update_form.h"
#include "app/upload_step.h"
#include "app/wizard_state.h"
#include "platform/image_view.h"
#include "platform/message_box.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/core/text_convert.h"

// Global pointer to the main window; the destructor clears it only while it still points at this
// window.
TForm1* Form1 = nullptr;

namespace {

constexpr char kCaption[] = "Tessivo - 5 steps to send photo to cell phone";

void ShowMessage(const std::string& text) {
  ShowMessageBox(TMessageBoxKind::mbPlain, TApplication::Title(), text);
}

// The row of the list's selected item, or -1 when none is selected.
int SelectedIndex(const QListWidget* list) {
  const auto selected = list->selectedItems();
  // In single-selection mode the first selected item is the only one.
  return selected.isEmpty() ? -1 : list->row(selected.first());
}

std::string ItemText(const QListWidget* list, int index) {
  const QListWidgetItem* item = list->item(index);
  // A row past the end of the list raises an error instead of reading a missing item. The text is
  // read as Latin-1, the same encoding AddItem used to store it.
  if (!item) throw tessdb::Exception("List index out of bounds (" + std::to_string(index) + ")");
  return item->text().toLatin1().toStdString();
}

// Keeps NavigationAllowed true for the lifetime of a wizard button's page change.
class NavigationScope {
 public:
  NavigationScope() { NavigationAllowed = true; }
  // The destructor also runs when the page change throws, so an error never leaves the tab guard
  // open.
  ~NavigationScope() { NavigationAllowed = false; }
};

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width,
                        int height) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setGeometry(left, top, width, height);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLabel* MakePicture(QWidget* parent, const QPixmap& picture, int left, int top) {
  auto* label = new QLabel(parent);
  label->setPixmap(picture);
  label->setGeometry(left, top, picture.width(), picture.height());
  return label;
}

QListWidget* MakeListBox(QWidget* parent, int left, int top, int width, int height) {
  auto* list = new QListWidget(parent);
  list->setGeometry(left, top, width, height);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

}  // namespace

TForm1::TForm1(const std::string& executablePath) : executablePath_(executablePath) {
  ApplyDialogStyle(this, kCaption, 645, 441);
  PageControl1 = new TPageControl(this);
  PageControl1->setGeometry(16, 32, 617, 329);
  BuildPages();
  Button2 = MakeButton(this, "&About", 224, 376, 97, 33);
  Button3 = MakeButton(this, "<<&Previous", 376, 376, 105, 33);
  Button4 = MakeButton(this, "&Next>>", 512, 376, 113, 33);
  // Button6 sits exactly where Next sits; SetButtonVisibility decides which of the two is shown
  // for each page.
  Button6 = MakeButton(this, "Send another photo", 512, 376, 113, 33);
  const QColor navy(0, 0, 128);
  Label5 = new TLinkLabel(this, "&Update Mobile Device Data", navy);
  Label5->move(24, 376);
  Label6 = new TLinkLabel(this, "Submit New Mobile Device", navy);
  Label6->move(24, 392);
  // Button visibility is set for kFirstPage before FormCreate runs, so it is already right even if
  // FormCreate fails.
  SetButtonVisibility(kFirstPage);
  ConnectHandlers();
  CentreOnDesktop(this);
  // FormCreate does not run inside an event dispatch, so it is wrapped here. An error in it shows
  // a message box, and the window that was already built stays.
  RunReportingErrors([this] { FormCreate(); });
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildPages() {
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  TabSheet4 = new QWidget;
  TabSheet5 = new QWidget;
  PageControl1->addTab(TabSheet1, "1.Select your mobile device");
  PageControl1->addTab(TabSheet2, "2.Select image");
  PageControl1->addTab(TabSheet3, "3.Edit image");
  PageControl1->addTab(TabSheet4, "4.Upload image");
  PageControl1->addTab(TabSheet5, "5.Send to mobile device");
  BuildPage1();
  BuildPage2();
  // Page 3's controls come from TPhotoStep and page 4's from TUploadStep; nothing is placed on
  // TabSheet5 here.
  PhotoStep = std::make_unique<TPhotoStep>(TabSheet3);
  BuildPage4();
}

void TForm1::BuildPage1() {
  MakePicture(TabSheet1, BannerPicture("Select your mobile device"), 40, 16);
  MakePicture(TabSheet1, PhonePicture(), 40, 72);
  MakeLabel(TabSheet1, "Vendor", 168, 70);
  ListBox1 = MakeListBox(TabSheet1, 168, 88, 177, 193);
  MakeLabel(TabSheet1, "Model", 360, 70);
  ListBox2 = MakeListBox(TabSheet1, 360, 88, 193, 193);
  // The hidden width and height lists get one row for each model row, so Button4Click looks up a
  // model's size by its row number.
  ListBox3 = MakeListBox(TabSheet1, 560, 88, 20, 193);
  ListBox4 = MakeListBox(TabSheet1, 584, 88, 20, 193);
  ListBox3->hide();
  ListBox4->hide();
}

void TForm1::BuildPage2() {
  MakePicture(TabSheet2, BannerPicture("Select image"), 40, 16);
  RadioButton1 = new QRadioButton("From local disk", TabSheet2);
  RadioButton1->setGeometry(40, 96, 200, 17);
  RadioButton1->setChecked(true);
  Edit1 = new QLineEdit(TabSheet2);
  Edit1->setGeometry(40, 136, 409, 21);
  SpeedButton1 = new QToolButton(TabSheet2);
  SpeedButton1->setText("..");
  SpeedButton1->setGeometry(456, 135, 23, 22);
}

void TForm1::BuildPage4() {
  UploadStep = std::make_unique<TUploadStep>(TabSheet4);
  // SpeedButton2 points at the upload step's own button and is kept here so the window can reach
  // it.
  SpeedButton2 = UploadStep->SpeedButton2;
  // The upload takes the photo step's preview; once the user agreed to send the photo on, the
  // program itself shows page 5 (no tab guard): Previous stays, Next hides, "Send another photo"
  // shows.
  UploadStep->Preview = [this] { return PhotoStep->ImageEnView2->Bitmap(); };
  UploadStep->OnAccepted = [this] {
    {
      // The scope ends before SetButtonVisibility runs, so NavigationAllowed is already false
      // again once the page is shown.
      NavigationScope navigation;
      ShowPage(Page::SendToDevice);
    }
    SetButtonVisibility(Page::SendToDevice);
  };
}

void TForm1::ConnectHandlers() {
  PageControl1->OnChanging = [this] {
    bool allowChange = true;
    // The tab control takes the returned value as its decision. A tab click made while no wizard
    // button is navigating is refused with a hint.
    PageControl1Changing(allowChange);
    return allowChange;
  };
  connect(Button2, &QPushButton::clicked, this, Reporting([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, Reporting([this] { Button3Click(); }));
  connect(Button4, &QPushButton::clicked, this, Reporting([this] { Button4Click(); }));
  connect(Button6, &QPushButton::clicked, this, Reporting([this] { Button6Click(); }));
  connect(ListBox1, &QListWidget::itemSelectionChanged, this,
          Reporting([this] { ListBox1Click(); }));
  connect(ListBox2, &QListWidget::itemSelectionChanged, this,
          Reporting([this] { ListBox2Click(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, Reporting([this] { SpeedButton1Click(); }));
  Label5->OnClick = Reporting([this] { Label5Click(); });
  Label6->OnClick = Reporting([this] { Label6Click(); });
}

void TForm1::FormCreate() {
  ReadCatalogVersion();
  // The program folder is the executable's folder: an executable here has no extension, so the
  // folder is never derived from a '.' in its name.
  ProgramFolder = QFileInfo(QString::fromStdString(executablePath_)).absolutePath().toStdString();
  // An existing temp folder is used as it is. If a missing folder cannot be created, startup stops
  // with an error before the catalog is opened.
  const std::string tempFolder = ProgramFolder + kPathDelimiter + "temp";
  if (!QFileInfo(QString::fromStdString(tempFolder)).isDir() &&
      !QDir().mkdir(QString::fromStdString(tempFolder))) {
    throw tessdb::Exception("Cannot create " + tempFolder);
  }
  OpenCatalog(ProgramFolder + kPathDelimiter + "aloha.alo");
  FillVendorList();
  // From here on the tab guard refuses changes; only a NavigationScope opens it again.
  NavigationAllowed = false;
  ShowPage(kFirstPage);
}

void TForm1::FormShow() {
  setWindowTitle(kCaption);
}

void TForm1::FormClose() {
  CloseCatalog();
}

void TForm1::PageControl1Changing(bool& allowChange) {
  allowChange = NavigationAllowed;
  if (!allowChange) ShowMessage("Please click button \"<<Previous\" or \"Next>>\" .");
}

Page TForm1::CurrentPage() const {
  return PageAt(PageControl1->ActivePageIndex());
}

void TForm1::ShowPage(Page page) {
  PageControl1->SetActivePageIndex(PageIndex(page));
}

// On the upload page the way on is the Upload button; on the last page, sending another photo.
void TForm1::SetButtonVisibility(Page page) {
  Button3->setVisible(page != Page::SelectDevice);
  Button4->setVisible(page <= Page::EditImage);
  Button6->setVisible(page == Page::SendToDevice);
}

void TForm1::Button4Click() {
  const Page page = CurrentPage();
  if (page == Page::SelectDevice) {
    if (SelectedIndex(ListBox1) < 0) {
      ShowMessage("You should select mobile device vendor");
      return;
    }
    const int model = SelectedIndex(ListBox2);
    if (model < 0) {
      ShowMessage("You should select mobile device model");
      return;
    }
    // The selected model's row indexes the hidden lists. Example: selecting the third model reads
    // row 2 of ListBox3 and of ListBox4. The text is trimmed before conversion because the lists
    // hold catalog text untrimmed.
    DeviceWidth = tessdb::StrToInt(tessdb::Trim(ItemText(ListBox3, model)));
    DeviceHeight = tessdb::StrToInt(tessdb::Trim(ItemText(ListBox4, model)));
  } else if (page == Page::SelectImage) {
    // Page 2 checks only that the path names an existing file.
    if (!QFileInfo(Edit1->text()).isFile()) {
      ShowMessage("Image file does not exists");
      return;
    }
  }
  // The scope keeps the guard open for the rest of this handler, including PreparePhotoStep, and
  // its destructor closes the guard even if that call throws.
  NavigationScope navigation;
  const Page newPage = NextPage(page);
  // When NextPage returns the same page, nothing is shown or prepared, and only the buttons are
  // refreshed.
  if (newPage != page) {
    ShowPage(newPage);
    // The photo step is prepared on every entry into page 3, so a changed picture or device is
    // picked up each time.
    if (newPage == Page::EditImage) PreparePhotoStep();
  }
  SetButtonVisibility(newPage);
}

void TForm1::Button3Click() {
  NavigationScope navigation;
  const Page page = CurrentPage();
  if (page != kFirstPage) {
    ShowPage(PreviousPage(page));
    SetButtonVisibility(PreviousPage(page));
  }
}

void TForm1::Button6Click() {
  {
    NavigationScope navigation;
    ShowPage(kFirstPage);
  }
  SetButtonVisibility(kFirstPage);
  // Starting over also closes the send window, if one exists.
  if (Form2) Form2->close();
}

void TForm1::ListBox1Click() {
  // The selection signal can arrive while the list is empty or nothing is selected; both cases
  // return before any item is read.
  if (ListBox1->count() == 0) return;
  const int vendor = SelectedIndex(ListBox1);
  if (vendor < 0) return;
  // The vendor name is trimmed before it goes into the model filter.
  FillModelList(tessdb::Trim(ItemText(ListBox1, vendor)));
}

void TForm1::ListBox2Click() {
  setWindowTitle(kCaption);
}

void TForm1::SpeedButton1Click() {
  const QString file = QFileDialog::getOpenFileName(
      this, "Open", QString(),
      "All pictures (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff *.pcx *.ico);;All files (*)");
  // A cancelled dialog returns an empty string and leaves Edit1 as it was.
  if (!file.isEmpty()) Edit1->setText(file);
}

void TForm1::Button2Click() {
  ShowSideWindow(Form6);
}

void TForm1::Label5Click() {
  ShowSideWindow(updateForm);
}

void TForm1::Label6Click() {
  ShowSideWindow(Form3);
}

void TForm1::OpenCatalog(const std::string& path) {
  Catalog.OpenCatalog(path);
}

void TForm1::CloseCatalog() {
  Catalog.CloseCatalog();
}

void TForm1::FillVendorList() {
  Catalog.FillVendorList(*ListBox1);
}

void TForm1::FillModelList(const std::string& vendor) {
  Catalog.FillModelList(vendor, *ListBox2, *ListBox3, *ListBox4);
}

void TForm1::PreparePhotoStep() {
  PhotoStep->PreparePhotoStep(Edit1->text().toStdString(), DeviceWidth, DeviceHeight);
}

void TForm1::showEvent(QShowEvent* event) {
  // FormShow runs before the base handler, so the caption is reset each time the window is shown.
  FormShow();
  QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The catalog is closed before the base class handles the close.
  FormClose();
  QWidget::closeEvent(event);
}
