// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
// Makes the shared controls, sets up dialogs and message boxes, and converts text and pixels
// between plain C++ types and Qt's. CUpDown turns clicks and arrow keys into one stepped signal.
// CElidedLabel keeps its text as pieces; its size hints, its painting and its cut state are all
// worked out from them, so a new text has to go through its own setText or SetPieces. The
// factories return controls without a parent, which belong to the caller until a layout or dialog
// takes them up.
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 256;
// Rows of the source buffer follow each other without padding: 320 * 3 = 960 bytes from one to the
// next.
constexpr int kViewRowBytes = kViewWidth * 3;
constexpr int kArrowWidth = 17;
constexpr int kArrowHeight = 12;
constexpr int kFocusFrame = 1;               // room around the arrows for the focus frame
constexpr int kRepeatDelayMs = 400;          // the first repeat of a held arrow
constexpr int kRepeatIntervalMs = 100;

// Auto-repeat emits clicked again while the button is held, so one connection to clicked serves
// single presses and held ones alike.
QToolButton* MakeArrow(Qt::ArrowType type, const char* name, QWidget* parent)
{
    auto* arrow = new QToolButton(parent);
    arrow->setObjectName(name);
    arrow->setArrowType(type);
    arrow->setAutoRepeat(true);
    arrow->setAutoRepeatDelay(kRepeatDelayMs);
    arrow->setAutoRepeatInterval(kRepeatIntervalMs);
    arrow->setFixedSize(kArrowWidth, kArrowHeight);
    arrow->setFocusPolicy(Qt::NoFocus);      // the arrows are clicked, never tabbed to
    return arrow;
}
}  // namespace

CUpDown::CUpDown(QWidget* parent)
    : QWidget(parent)
    , m_up(MakeArrow(Qt::UpArrow, "up", this))
    , m_down(MakeArrow(Qt::DownArrow, "down", this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kFocusFrame, kFocusFrame, kFocusFrame, kFocusFrame);
    column->setSpacing(0);
    column->addWidget(m_up);
    column->addWidget(m_down);
    // 17 + 2 = 19 pixels wide and 2 * 12 + 2 = 26 high: the two arrows without a gap, and the
    // frame's pixel on each side.
    setFixedSize(kArrowWidth + 2 * kFocusFrame, 2 * kArrowHeight + 2 * kFocusFrame);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(+1); });
}

void CUpDown::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        emit stepped(-1);
        return;
    case Qt::Key_Down:
        emit stepped(+1);
        return;
    default:
        // QWidget ignores the keys it has no use for, so they go on to the parent; without this
        // call the control would swallow them.
        QWidget::keyPressEvent(event);
    }
}

void CUpDown::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrame));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // 18 x 25 is what fills the 19 x 26 widget; the full rect would lose those two edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CUpDown::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CUpDown::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Holds a reference, not a copy: the image must outlive the widget, and whoever changes it has to
// call update() to have it shown.
CViewWidget::CViewWidget(const QImage& image, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
{
    setFixedSize(kViewWidth, kViewHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);   // every pixel is painted from the image
}

void CViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

// Reads 320 * 256 * 3 = 245760 bytes from `pixels`; the image returned has its own copy, so the
// buffer may change afterwards.
QImage ViewImageFrom(const uint8_t* pixels)
{
    QImage image(kViewWidth, kViewHeight, QImage::Format_RGB888);
    for (int y = 0; y < kViewHeight; ++y) {
        // Turns the picture over: y = 0 reads the last row, at 255 * 960 = 244800, and y = 255 the
        // one at offset 0.
        const uint8_t* row = pixels + (kViewHeight - 1 - y) * kViewRowBytes;
        uint8_t* out = image.scanLine(y);
        // The buffers hold blue, green, red per pixel; the image wants red first.
        for (int x = 0; x < kViewWidth; ++x) {
            out[3 * x + 0] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x + 0];
        }
    }
    return image;
}

QString ToQt(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // The pair goes first: the other way round, "a\r\nb" would get two line breaks instead of one.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));   // a lone carriage return starts a line too
    return s;
}

// Gives UTF-8 and leaves the line breaks as they are, so a "\r\n" that ToQt changed does not come
// back.
std::string FromQt(const QString& text)
{
    return text.toStdString();
}

void SetTextQuietly(QLineEdit* edit, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (edit->text() == value)
        return;
    const QSignalBlocker hold(edit);
    edit->setText(value);
}

// Compares after ToQt, in the form the label holds; comparing the raw text would set one with
// "\r\n" anew each time.
void SetTextQuietly(QLabel* label, const std::string& text)
{
    const QString value = ToQt(text);
    if (label->text() != value)
        label->setText(value);
}

void SetCheckedQuietly(QAbstractButton* button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    const QSignalBlocker hold(button);
    button->setChecked(checked);
}

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Between the width of its words and of its whole text; room to spare
    // goes by the stretch the status bar gives it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// A single piece that does not give way: only the paths in it are shortened before its end is cut.
void CElidedLabel::setText(const QString& text)
{
    SetPieces({{text, false}});
}

void CElidedLabel::SetPieces(const std::vector<CTextPiece>& pieces)
{
    m_pieces = pieces;
    QString whole;
    for (const CTextPiece& piece : pieces)
        whole += piece.text;
    const QString tip = m_note.isEmpty() ? whole : whole.isEmpty() ? m_note : whole + "\n" + m_note;
    // A tooltip on screen shows the text of now, not of when it came up.
    const bool tipShown = QToolTip::isVisible() && !toolTip().isEmpty() && QToolTip::text() == toolTip();
    QLabel::setText(whole);
    // Whether the old tooltip is on screen had to be found out before this line, as the test
    // compares with toolTip().
    setToolTip(tip);
    if (tipShown)
        QToolTip::showText(QCursor::pos(), tip, this);
    updateGeometry();
    update();
    // A new text in an unchanged width brings no resize event, so the cut state is checked here
    // too.
    NoteCut();
}

void CElidedLabel::SetToolTipNote(const QString& note)
{
    m_note = note;
    // Runs the whole update again to rebuild the tooltip; `pieces` is then m_pieces itself, and
    // assigning a vector to itself leaves it unchanged.
    SetPieces(m_pieces);
}

QString CElidedLabel::ShownText() const
{
    return FitText(m_pieces, fontMetrics(), contentsRect().width());
}

bool CElidedLabel::IsCut() const
{
    QString whole = text();
    // FitText turns line breaks into blanks, so the same is done here: "a\r\nb" becomes "a b" on
    // both sides and does not count as cut merely for its line break.
    whole.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    return ShownText() != whole;
}

void CElidedLabel::SetLeastWidthCap(int pixels)
{
    m_leastCap = pixels;
    updateGeometry();
}

QSize CElidedLabel::Frame() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin());
}

QSize CElidedLabel::minimumSizeHint() const
{
    // The cap limits the text alone and the frame comes on top: with a least width of 300 and a
    // cap of 200 the label asks for 200 plus its frame, and may then have to cut words.
    const int least = std::min(LeastWidth(m_pieces, fontMetrics()), m_leastCap);
    return QSize(least, fontMetrics().height()) + Frame();
}

QSize CElidedLabel::sizeHint() const
{
    // No real text reaches 1 << 20 pixels, so nothing is shortened; FitText serves here to measure
    // the line breaks as the blanks that get painted.
    const QString line = FitText(m_pieces, fontMetrics(), 1 << 20);
    // One pixel more than the text: a width rounded down must not cut it.
    const int width = line.isEmpty() ? 0 : fontMetrics().horizontalAdvance(line) + 1;
    return QSize(width, fontMetrics().height()) + Frame();
}

// Replaces QLabel's painting, which would draw the whole of text(); the shortened text is worked
// out anew at each paint.
void CElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    NoteCut();
}

void CElidedLabel::NoteCut()
{
    const bool cut = IsCut();
    if (cut == m_cut)
        return;
    // Stored before the signal, so that a slot which changes the text and gets back here compares
    // with the new state.
    m_cut = cut;
    emit cutChanged(cut);
}

QString IdName(int id)
{
    return QString::number(id);
}

namespace {
template <class Widget, class... Args>
Widget* Named(int id, Args... args)
{
    auto* widget = new Widget(args...);
    widget->setObjectName(IdName(id));
    return widget;
}
}  // namespace

QLabel* Text(int id)
{
    auto* label = Named<QLabel>(id);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Has no id, so it gets no object name. Without a buddy an "&" in the text is shown as it is.
QLabel* Label(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);     // keeps the runs of blanks
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QLineEdit* Edit(int id) { return Named<QLineEdit>(id); }
QCheckBox* Check(const char* text, int id) { return Named<QCheckBox>(id, text); }
QRadioButton* Radio(const char* text, int id) { return Named<QRadioButton>(id, text); }
CUpDown* UpDown(int id) { return Named<CUpDown>(id); }

QPushButton* Button(const char* text, int id)
{
    auto* button = Named<QPushButton>(id, text);
    button->setAutoDefault(false);
    return button;
}

QWidget* ModalParent(QWidget* window)
{
    QWidget* top = QApplication::activeModalWidget();
    // A modal widget that is not visible is passed over, so a box never hangs on a dialog that is
    // off the screen.
    return top && top->isVisible() ? top : window;
}

void MakeModal(QDialog& dialog)
{
    // Blocks the parent window and those above it, not the whole application, so the dialog needs
    // the right parent (see ModalParent) and this call before it is shown.
    dialog.setWindowModality(Qt::WindowModal);
}

void SetUpBox(QMessageBox& box, const std::string& caption, const std::string& text, QMessageBox::Icon icon)
{
    MakeModal(box);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(ToQt(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon);
}

QDialogButtonBox* OkCancel(QDialog* dialog, Qt::Orientation orientation)
{
    auto* buttons = new QDialogButtonBox(orientation);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    // The same name as IdName(1), so the button is found by its id like the factories' controls.
    ok->setObjectName("1");
    ok->setText("&OK");                      // Alt+O and Alt+C in every dialog, whatever the style's texts
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("2");
    cancel->setText("&Cancel");
    // accept() is virtual: a view's own check of OK runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void KeepWidthFor(QWidget* widget, const QString& widest, int room)
{
    // Measured once, in the font of this moment: 40 pixels of text and a room of 12 give a minimum
    // of 52, and a later change of font needs a new call.
    widget->setMinimumWidth(widget->fontMetrics().horizontalAdvance(widest) + room);
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (QWidget* w : widgets)
        row->addWidget(w);
    if (stretch)
        row->addStretch();
    return row;
}

// One cell for each widget; a second call with the same row would lay its widgets over the first
// ones.
void AddGridRow(QGridLayout* grid, int row, std::initializer_list<QWidget*> widgets)
{
    int column = 0;
    for (QWidget* w : widgets)
        grid->addWidget(w, row, column++);
}
