// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small widgets the window and its dialogs share: the up-down arrow pair, the
// 320 x 256 view, the factories of controls named by their ids, and helpers
// that set a widget without firing its signals.

#include "window/StatusText.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// An up-down control: two stacked arrows. Each press (and each repeat while an
// arrow is held) proposes a change of position: -1 for the upper arrow, +1 for
// the lower one, as the handlers expect. It is a stop of the Tab order: the Up
// and Down keys step it as the arrows do, and a frame shows it has the focus.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CUpDown(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    void stepped(int proposedDelta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// The view: 320 x 256 pixels shown 1:1.
class CViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit CViewWidget(const QImage& image, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(320, 256); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& m_image;
};

// A one-line text that keeps its words when its place is short: its paths,
// then its details give way first (window/StatusText.h), and the whole text
// is the tooltip, which follows the text also while it is shown.
class CElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit CElidedLabel(QWidget* parent = nullptr);
    // Hides QLabel::setText: a text of words, with the paths found in it.
    void setText(const QString& text);
    // A text of words and details ("logged in" and " · COM1 → /dev/ttyUSB0").
    void SetPieces(const std::vector<CTextPiece>& pieces);
    // A line the tooltip adds under the text: what the field is.
    void SetToolTipNote(const QString& note);
    // The text as painted in the width the label has now.
    QString ShownText() const;
    // True when the text does not fit its place whole.
    bool IsCut() const;
    // The label asks for no more room than this to keep its words: a long
    // hint must not widen the window.
    void SetLeastWidthCap(int pixels);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The text just stopped fitting its place, or fits again.
    void cutChanged(bool cut);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void NoteCut();
    QSize Frame() const;

    std::vector<CTextPiece> m_pieces;
    QString m_note;
    int m_leastCap = 1 << 20;
    bool m_cut = false;
};

// Bottom-up blue-green-red rows (the view's buffers) into a top-down image.
QImage ViewImageFrom(const uint8_t* pixels);

QString ToQt(const std::string& text);       // "\r\n" and a lone "\r" become "\n"
std::string FromQt(const QString& text);

// Writing a value into a widget must not look like the user's change: the
// signals are held, and a text that is already there is left alone, so the
// cursor of a field being typed in does not jump.
void SetTextQuietly(QLineEdit* edit, const std::string& text);
void SetTextQuietly(QLabel* label, const std::string& text);
void SetCheckedQuietly(QAbstractButton* button, bool checked);

// ---- controls named by their ids
// Every control a handler or a test reaches carries its id as its object name.

QString IdName(int id);                      // 1019 -> "1019"
// A text the program writes, shown as it is (no mnemonics, no rich text).
QLabel* Text(int id);
// A fixed text; with a buddy its mnemonic moves the focus into that field.
// Runs of blanks stay as they are (the memory map, the bit captions).
QLabel* Label(const char* text, QWidget* buddy = nullptr);
QLineEdit* Edit(int id);
QCheckBox* Check(const char* text, int id);
QRadioButton* Radio(const char* text, int id);
// A push button that Enter does not press merely because it has the focus
// in a dialog; the window presses a focused button itself.
QPushButton* Button(const char* text, int id);
CUpDown* UpDown(int id);
// Every box and dialog is modal the same way: to the window, or to the
// dialog on top of it when one is up (a box a dialog raises stands over
// that dialog). `window` is the main window.
QWidget* ModalParent(QWidget* window);
void MakeModal(QDialog& dialog);
// A message box as every box of the program is: modal as above, its text
// plain (a path or a reply byte is never read as markup).
void SetUpBox(QMessageBox& box, const std::string& caption, const std::string& text, QMessageBox::Icon icon);

// "&OK" (id 1) and "&Cancel" (id 2), ending the dialog with accept() and
// reject(); a dialog's other buttons keep clear of Alt+O and Alt+C.
QDialogButtonBox* OkCancel(QDialog* dialog, Qt::Orientation orientation = Qt::Horizontal);

// The widget at least as wide as `widest` in its font, and `room` pixels more:
// a value that changes does not move what stands beside it.
void KeepWidthFor(QWidget* widget, const QString& widest, int room);
// The widgets side by side, a little apart, and the rest of the row empty
// unless `stretch` is false.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true);
// The widgets in the columns of a grid's row, from the first column on.
void AddGridRow(QGridLayout* grid, int row, std::initializer_list<QWidget*> widgets);
