#pragma once

#include "bloc/device_ssh/device_ssh_session.h"
#include "bloc/v3_family/v3_family_bloc_core.h"
#include "bloc/v3_family/v3_family_descriptor.h"
#include "bloc/v3_family/v3_page_state.h"
#include "entity/app_setting.h"
#include "page/device_page/device_page_skeleton.h"
#include "page/v3_family/v3_family_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The body of every v3-family test page, compiled once over the family bloc's core: the title
// row, the settings row, the info, status and tools columns, the io strip, the player line, the
// steps row, the SSH session and its dialogs, label printing and the reads. A family page gives
// its layout and its parts; the identity box and the player line come from V3FamilyPage<Bloc>.
class V3FamilyPageBody : public DevicePageSkeleton {
    Q_OBJECT
public:
    V3FamilyBlocCore* blocCore() const { return m_bloc; }
    DeviceSshSession* sshSession() const { return m_ssh; }
    V3PageState& state() { return m_state; }
    const AppSetting& setting() const { return m_setting; }
    const V3FamilyDescriptor& descriptor() const { return m_descriptor; }
    const V3FamilyLayout& layout() const { return m_layout; }

    // The "ssh" tool: a new session, then the "ssh command" dialog over it.
    void dialogConnectSshAndHwClock();
    // Step 3's dialog: saving the identity with the tester's name, then the labels.
    void dialogConnectSshAndSaveInfo();

    // The step-2 checks the families share: an empty text when the tile may act.
    QString needsIdAndFile() const; // "ID, file-url empty"
    QString needsIdAndFm() const; // "tarnId, fmFreq empty"
    QString needsStreamback() const; // "streamback error"
    // The test file's show, the family's way, with the settings' file values (action 1, version 1).
    void sendTestFileShow();
    // The device's streamback: cmd 0 starts it, 2 stops it, with the settings' URL and duration.
    void startStreamback(int cmd);
    // The step-2 group "streamback": "Bật" (21) starts the device's streamback, "Tắt" (22) stops
    // it; both refuse with "streamback error" as needsStreamback says.
    device_page::StepTwoGroup streambackGroup(int width);

    // The step-2 group "bản tin" of the families that send the maker's test shows through the IoT
    // platform: "Phát" (23, action 1), "Dừng" (24, action 16), "FM" (25) and "Xóa" (26: both
    // deletes at one version, whatever the FM frequency), each send at the next show version.
    device_page::StepTwoGroup versionedShowsGroup(int width);

    // The version the family's next test show carries: 1 when the page opens, one more after
    // each tile that sent, for the page's life.
    int showVersion() const { return m_showVersion; }
    // Runs `send` with the current version, then counts it once, however many commands it sent.
    void sendVersioned(const std::function<void(int version)>& send);

protected:
    V3FamilyPageBody(
        V3FamilyBlocCore* bloc, const V3FamilyDescriptor& descriptor, V3FamilyLayout layout, QWidget* parent);
    // Draws the page; called once by the family page's constructor.
    void build(V3FamilyParts parts);

private:
    bool takeSetting();
    QWidget* settingsRow();
    QWidget* infoColumn();
    QWidget* statusColumn();
    QWidget* toolsColumn();
    QWidget* steps();
    void printLabels(int count);

    V3FamilyBlocCore* m_bloc;
    const V3FamilyDescriptor& m_descriptor;
    const V3FamilyLayout m_layout;
    V3FamilyParts m_parts;
    V3PageState m_state;
    AppSetting m_setting;
    DeviceSshSession* m_ssh = nullptr;
    QVBoxLayout* m_column = nullptr;
    int m_showVersion = 1;
};
