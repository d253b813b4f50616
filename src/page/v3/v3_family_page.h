#pragma once

#include "entity/app_setting.h"
#include "entity/default_records.h"
#include "page/v3/component/v3_panels.h"
#include "page/v3/v3_page_skeleton.h"
#include "utils/global_variable.h"
#include "widgets/bloc_provider.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// The v3-family test page, built from its descriptor and the shared streams of its family
// bloc (a V3FamilyBloc). A family page is this template with its bloc type, its descriptor
// and the few drawing pieces the family draws its own way (the identity panel).
template <class Bloc> class V3FamilyPage : public V3PageSkeleton {
public:
    using Info = typename Bloc::InfoRecord;

    struct Parts {
        Info identityDefault;
        std::function<QWidget*(const Info&, Bloc&)> identityPanel;
        v3panels::PanelCopy copy = v3panels::PanelCopy::Gateway;
    };

    V3FamilyPage(const V3FamilyDescriptor& descriptor, Parts parts, QWidget* parent)
        : V3PageSkeleton(descriptor, parent)
        , m_bloc(BlocProvider<Bloc>::of(parent))
        , m_parts(std::move(parts))
    {
        state().model = descriptor.startingModel;
        QPalette pal = palette();
        pal.setColor(QPalette::Window, palette_colors::white);
        setPalette(pal);
        setAutoFillBackground(true);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(scroll);
        auto* content = new QWidget;
        scroll->setWidget(content);
        auto* column = new QVBoxLayout(content);

        // The device the reads go to is the one of the settings record when the page opens.
        const std::optional<AppSetting> setting = app_setting::load();
        if (setting) {
            GlobalVariable::deviceAddress = setting->device_ip;
            GlobalVariable::currentStreambackUrl = setting->streamback_url;
        }
        column->addWidget(titleRow(setting ? setting->tester : QString()));
        if (!m_bloc)
            return;
        Bloc& bloc = *m_bloc;

        // Every text of the bloc's message stream shows as a toast while this page lives.
        bloc.streamMessage().listen(
            this, [this](const QString& text) { util::toastSlideFromRight(this, text); });

        column->addWidget(internetLine());
        column->addSpacing(15);
        auto* main = new QHBoxLayout;
        main->addStretch();
        main->addWidget(infoColumn(), 0, Qt::AlignTop);
        main->addSpacing(10);
        main->addWidget(statusColumn(), 0, Qt::AlignTop);
        main->addStretch();
        column->addLayout(main);
        column->addStretch();

        startReads({
            [this] {
                m_bloc->getDeviceInfo();
                m_bloc->getDeviceStatus();
                m_bloc->getDeviceAbout();
                m_bloc->getGsm();
                m_bloc->getDeviceSettings();
            },
            [this] { m_bloc->getDeviceClassD(); },
            [this] { m_bloc->getPlayer(); },
            [this] { m_bloc->checkInternet(); },
        });
    }

    Bloc* bloc() const { return m_bloc; }

private:
    QWidget* internetLine()
    {
        auto* line = new QLabel;
        line->setAlignment(Qt::AlignCenter);
        QFont font = line->font();
        font.setBold(true);
        font.setPointSize(14);
        line->setFont(font);
        auto show = [line](bool online) {
            line->setText(online ? QStringLiteral("thiết bị có kết nối mạng")
                                 : QStringLiteral("thiết bị đang mất mạng"));
            line->setStyleSheet(
                online ? QStringLiteral("color: ") + palette_colors::css(palette_colors::green) : QString());
        };
        show(false);
        m_bloc->streamInternet().listen(line, show);
        return line;
    }

    QWidget* infoColumn()
    {
        Bloc& bloc = *m_bloc;
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(recordBox<Info>(
            bloc.streamDeviceInfo(), m_parts.identityDefault,
            [this](const Info& record) { state().takeIdentity(record); },
            [this](const Info& record) { return m_parts.identityPanel(record, *m_bloc); }, 250));
        column->addWidget(recordBox<V3Setting>(
            bloc.streamDeviceSettings(), GlobalVariable::v3SettingDefault(),
            [this](const V3Setting& record) {
                if (state().takeSettings(record) && !hasLeft())
                    m_bloc->getIoct();
            },
            [this](const V3Setting& record) { return v3panels::wV3Setting(record, *m_bloc, m_parts.copy); },
            250));
        column->addWidget(recordBox<V3ClassD>(
            bloc.streamDeviceClassD(), GlobalVariable::v3ClassDDefault(), {},
            [this](const V3ClassD& record) { return v3panels::wV3ClassD(record, *m_bloc, m_parts.copy); },
            250));
        return box;
    }

    QWidget* statusColumn()
    {
        Bloc& bloc = *m_bloc;
        auto* box = new QWidget;
        box->setFixedWidth(450);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(recordBox<V3Status>(
            bloc.streamDeviceStatus(), GlobalVariable::v3StatusDefault(),
            [this](const V3Status& record) { state().takeStatus(record); },
            [this](const V3Status& record) { return v3panels::wV3Status(record, *m_bloc, m_parts.copy); }));
        column->addWidget(recordBox<V3About>(bloc.streamDeviceAbout(), GlobalVariable::v3AboutDefault(), {},
            [this](const V3About& record) { return v3panels::wV3About(record, *m_bloc, m_parts.copy); }));
        column->addWidget(recordBox<V3Gsm>(
            bloc.streamDeviceGsm(), GlobalVariable::v3GsmDefault(),
            [this](const V3Gsm& record) { state().takeGsm(record); },
            [this](const V3Gsm& record) { return gsmBlock(record); }));
        return box;
    }

    QWidget* gsmBlock(const V3Gsm& record)
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 10, 0, 10);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("> 3G/4G"));
        QFont font = title->font();
        font.setBold(true);
        font.setPointSize(14);
        title->setFont(font);
        title->setStyleSheet(QStringLiteral("color: ") + palette_colors::css(palette_colors::blue));
        header->addWidget(title);
        header->addStretch();
        auto* refresh = new QToolButton;
        refresh->setIcon(icons::icon(icons::Kind::NextPage, palette_colors::blue));
        refresh->setIconSize(QSize(20, 20));
        refresh->setAutoRaise(true);
        refresh->setAccessibleName(QStringLiteral("refresh gsm"));
        QObject::connect(refresh, &QToolButton::clicked, box, [this] { m_bloc->getGsm(); });
        header->addWidget(refresh);
        column->addLayout(header);
        column->addWidget(v3panels::itemInfo(
            QStringLiteral("model/imei"), record.model + QLatin1Char('/') + record.imei, false));
        column->addWidget(v3panels::itemInfo(QStringLiteral("imsi"), record.imsi, true));
        column->addWidget(v3panels::itemInfo(
            QStringLiteral("gsm"), record.data + QStringLiteral(" - ") + record.gsm, false));
        return box;
    }

    Bloc* m_bloc;
    Parts m_parts;
};
