// The hot-key text field on the offscreen platform: keys pressed into the focused field become
// its hot key (upper-case text, one activation each), plain keys are not recorded, Escape
// restores the hot key of the start of the editing and Return keeps the new one; the recorded
// hot key keeps the earlier one's task.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "KzqHotKeyTextField.h"

using namespace lensctl;

namespace {

struct Window {
    Window()
    {
        field = new KzqHotKeyTextField(&top);
        other = new QLineEdit(&top);
        other->move(0, 40);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    void focusField()
    {
        top.activateWindow();
        other->setFocus(); // the editing begins when the field gains the focus
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    }
    QWidget top;
    KzqHotKeyTextField* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST(HotKeyField, RecordsKeysWithModifiersAndIgnoresPlainOnes)
{
    Window w;
    int taskRuns = 0;
    auto initial = KzqHotKey::hotKeyWithKeyCode(0x25 /* L */, kCommandKeyMask, [&](const KzqKeyEvent&) { ++taskRuns; });
    w.field->setHotKey(initial);
    EXPECT_EQ(w.field->text(), KzqStringFromKeyCode(0x25, kCommandKeyMask).toUpper());
    QSignalSpy actions(w.field, &KzqHotKeyTextField::activated);
    w.focusField();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;             // expected key code, -1: not recorded
        uint64_t flags;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, -1, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0x00, kCommandKeyMask | kShiftKeyMask},
        {Qt::Key_5, Qt::AltModifier, 0x17, kAlternateKeyMask},
        {Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, 0x17, kAlternateKeyMask | kNumericPadKeyMask},
        {Qt::Key_F2, Qt::ControlModifier, 0x78, kCommandKeyMask},
        {Qt::Key_L, Qt::MetaModifier, 0x25, kControlKeyMask},
    };
    for (const Case& c : cases) {
        const int before = actions.count();
        const auto previous = w.field->hotKey();
        QTest::keyPress(w.field, c.key, c.modifiers);
        QTest::keyRelease(w.field, c.key, c.modifiers);
        if (c.code < 0) {
            EXPECT_EQ(w.field->hotKey(), previous) << c.key;
            EXPECT_EQ(actions.count(), before);
            continue;
        }
        ASSERT_TRUE(w.field->hotKey());
        EXPECT_EQ(w.field->hotKey()->keyCode(), c.code) << c.key;
        EXPECT_EQ(w.field->hotKey()->modifierFlags(), c.flags) << c.key;
        EXPECT_EQ(w.field->text(), KzqStringFromKeyCode(uint16_t(c.code), c.flags).toUpper());
        EXPECT_EQ(actions.count(), before + 1);
    }
    // The recorded hot key carries the task of the one the field had.
    w.field->hotKey()->invokeWithEvent(KzqKeyEvent());
    EXPECT_EQ(taskRuns, 1);

    // Escape restores the hot key of the start of the editing and ends it.
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(w.field->hotKey(), initial);
    EXPECT_EQ(w.field->text(), KzqStringFromKeyCode(0x25, kCommandKeyMask).toUpper());
    EXPECT_FALSE(w.field->hasFocus());

    // Return keeps the recorded one; keys after the editing ended reach nothing.
    w.focusField();
    QTest::keyClick(w.field, Qt::Key_B, Qt::ControlModifier);
    const auto recorded = w.field->hotKey();
    ASSERT_NE(recorded, initial);
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_FALSE(w.field->hasFocus());
    QTest::keyClick(w.field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(w.field->hotKey(), recorded);

    // Only hot-key fields get the editor.
    EXPECT_EQ(KzqHotKeyTextFieldCell::fieldEditorForView(w.other), nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
