#pragma once

#include "bloc/bulletin/bloc_bulletin.h"
#include "page/device_page/player_line.h"
#include "page/device_page/record_box.h"
#include "page/v3_family/v3_family_page_body.h"
#include "widgets/bloc_provider.h"

#include <QLabel>
#include <QLayout>

#include <functional>
#include <optional>
#include <type_traits>

// A v3-family test page over its bloc type: the shared body, plus the two regions that name the
// family's records, the identity box and the player line. A family page is this template with
// its descriptor, its layout, its identity drawing and its parts.
template <class Bloc> class V3FamilyPage : public V3FamilyPageBody {
public:
    using Info = typename Bloc::InfoRecord;

    struct Identity {
        // Shown before the device answers and pushed back by step 4 when the descriptor says so;
        // without one the box shows `emptyTitle` and `emptyText` until the first record.
        std::optional<Info> initial;
        std::function<QWidget*(const Info&, Bloc&)> panel;
        QString emptyTitle;
        QString emptyText;
    };

    Bloc* bloc() const { return m_bloc; }

protected:
    V3FamilyPage(
        const V3FamilyDescriptor& descriptor, V3FamilyLayout layout, Identity identity, QWidget* parent)
        : V3FamilyPageBody(BlocProvider<Bloc>::of(parent), descriptor, std::move(layout), parent)
        , m_bloc(BlocProvider<Bloc>::of(parent))
        , m_identity(std::move(identity))
    {
    }

    // Draws the page with the family's parts; the family page's constructor calls it once.
    void build(V3FamilyParts parts)
    {
        if (m_bloc) {
            parts.identityBox = [this] { return identityBox(); };
            parts.playerLine = [this] { return device_page::playerLine(m_bloc->streamPlayer()); };
            if constexpr (std::is_base_of_v<BlocBulletin, Bloc>) {
                if (const auto& button = layout().bulletinButton)
                    parts.bulletinTool = [this, values = *button] {
                        return device_page::bulletinButton(
                            values, m_bloc, this, [this] { return state().tarnId; });
                    };
            }
            if (descriptor().stepFourPushesDefaultIdentity && m_identity.initial) {
                auto before = std::move(parts.beforeStepFour);
                parts.beforeStepFour = [this, before] {
                    if (before)
                        before();
                    m_bloc->sinkDeviceInfo(*m_identity.initial);
                };
            }
        }
        V3FamilyPageBody::build(std::move(parts));
    }

private:
    QWidget* identityBox()
    {
        const Identity& identity = m_identity;
        return device_page::recordBox<Info>(
            m_bloc->streamDeviceInfo(), identity.initial,
            [this](const Info& record) { state().takeIdentity(record); },
            [this](const Info& record) { return m_identity.panel(record, *m_bloc); }, layout().infoWidth,
            device_page::TakeInitial::Yes,
            [identity, copy = layout().copy] {
                return emptyIdentity(identity.emptyTitle, identity.emptyText, copy);
            });
    }

    // The panel's title, as the panels draw it, over the text that stands for the record.
    static QWidget* emptyIdentity(const QString& title, const QString& text, device_panels::PanelCopy copy)
    {
        QWidget* box = device_panels::titledPanel(title, copy, {}, {});
        box->layout()->addWidget(new QLabel(text));
        return box;
    }

    Bloc* m_bloc;
    Identity m_identity;
};
