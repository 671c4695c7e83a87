/*
 * Pins the look of the small panel views and the picture loader to exact numbers. Geometry is read
 * from shown views, painting from a grabbed image, and each named picture is searched for a
 * visible pixel. Every test builds its own view, so the tests can run in any order.
 */
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"
#include "Panel/UI/QAVUnconnectedView.h"
#include "Panel/resources/PlovikImages.h"
#include "Panel/utiles/XQLabel.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

TEST(HomeBaseView, untitledPanelShowsDefaultTitleTag)
{
    QAVHomeBaseView panel;
    panel.resize(300, 200);
    XQLabel* title = panel.titleLb();
    EXPECT_EQ(title->text(), QStringLiteral("硬件输入"));
    EXPECT_EQ(title->geometry(), QRect(0, 0, 130, 20));
    ASSERT_TRUE(title->hasLayer());
    EXPECT_EQ(title->layerBackgroundColor(), QColor(230, 150, 162));
    EXPECT_EQ(title->layerCornerRadius(), 3);
    EXPECT_EQ(title->textColor(), QColor(Qt::black));
    // The alignment may carry a vertical flag as well, so only the horizontal bit is tested.
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
}

TEST(UnconnectedView, contentIsCentredBoxWithPictureAboveMessage)
{
    for (int height : {722, 750 - 28}) {
        QAVUnconnectedView view;
        view.resize(945, height);
        view.show();
        // 222.5 points falls between pixels: the box sits on the whole pixel before it.
        EXPECT_EQ(view.container()->geometry(), QRect(222, (height - 300) / 2, 500, 300));
        // Positions inside the box count from its own corner: (500 - 200) / 2 = 150 centres the
        // picture, which ends at y 210, ten above the message.
        EXPECT_EQ(view.imageView()->geometry(), QRect(150, 10, 200, 200));
        const QRect message = view.label()->geometry();
        EXPECT_EQ(message.top(), 220);
        // 250 is the middle of the 500-wide box. QRect::center() rounds to a whole pixel, so a
        // 200-wide label at x 150 gives 249; hence the tolerance of one.
        EXPECT_LE(std::abs(message.center().x() - 250), 1);
        EXPECT_EQ(message.size(), view.label()->sizeHint());
    }
}

// The window controller switches the message between its two state texts, shown or
// hidden; each stays centred under the picture at its own natural size.
TEST(UnconnectedView, messageStaysCentredWhenItsTextChanges)
{
    QAVUnconnectedView view;
    view.resize(945, 722);
    view.show();
    XQLabel* message = view.label();
    const auto expectCentred = [&] {
        // A new text can leave its layout request in the event queue; delivering it here keeps the
        // checks from reading the previous text's geometry.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(message->size(), message->sizeHint());
        EXPECT_LE(std::abs(message->geometry().center().x() - 250), 1);
        EXPECT_EQ(message->geometry().top(), 220);
    };
    message->setText(QStringLiteral("初始化中..."));
    expectCentred();

    view.hide();
    message->setText(QStringLiteral("当前设备未连接，请连接设备后使用！"));
    view.show();
    expectCentred();
}

TEST(UnconnectedView, messageShownAsItStandsInItsRed)
{
    QAVUnconnectedView view;
    EXPECT_EQ(view.label()->text(), QStringLiteral("当前设备未连接，请连接设备后使用！"));
    EXPECT_EQ(view.label()->textColor(), QColor(216, 30, 6));
    EXPECT_EQ(view.label()->font().pixelSize(), 20);
}

TEST(UnconnectedView, paintsDarkBackgroundAndPicture)
{
    QAVUnconnectedView view;
    view.resize(945, 722);
    const QImage shot = view.grab().toImage();
    // The box starts at x 222, so this corner pixel shows the view's own background.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(53, 57, 61));
    // The picture's geometry is relative to the box, while the shot is in view coordinates.
    const QRect picture = view.imageView()->geometry().translated(view.container()->pos());
    int drawn = 0;
    // Every fourth pixel each way gives 50 x 50 = 2500 samples, of which more than 50 must differ
    // from the background.
    for (int y = picture.top(); y <= picture.bottom(); y += 4)
        for (int x = picture.left(); x <= picture.right(); x += 4)
            drawn += shot.pixelColor(x, y) != QColor(53, 57, 61);
    EXPECT_GT(drawn, 50);
}

TEST(PlovikImages, everyNamedImageRendersAtItsSize)
{
    const struct {
        const char* name;
        QSize size;
    } images[] = {
        {"selected", {15, 15}},    {"bg", {300, 300}},       {"vctrlbg", {56, 56}},
        {"hardware", {25, 20}},    {"software", {25, 20}},   {"group_off", {15, 35}},
        {"group_on", {15, 35}},    {"matrix_a", {21, 18}},   {"matrix_b", {21, 18}},
        {"stack_a", {21, 18}},     {"stack_b", {21, 18}},    {"headphones", {15, 15}},
        {"phone", {15, 15}},       {"shebeiweilianjie", {200, 200}},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const QPixmap pixmap = plovikImage(QString::fromLatin1(image.name), image.size);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), image.size);
        const QImage pixels = pixmap.toImage();
        bool anyInk = false;
        // A fully transparent pixmap would pass the size check, so one pixel with some alpha is
        // required; the scan stops at the first.
        for (int y = 0; y < pixels.height() && !anyInk; ++y)
            for (int x = 0; x < pixels.width() && !anyInk; ++x)
                anyInk = pixels.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(anyInk);
    }
    // An unknown name must give a null pixmap, not an empty one of the requested size.
    EXPECT_TRUE(plovikImage(QStringLiteral("no_such_image"), {10, 10}).isNull());
}
