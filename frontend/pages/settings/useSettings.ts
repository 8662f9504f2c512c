import { useCallback, useRef, useState } from "react";
import { settingsApi } from "../../api/client";
import type { AppSettings, AutomationSettings, NotificationSettings } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { failureText } from "../../ui/failureText";
import { AUTOMATION_ROWS, defaultSettings, NOTIFICATION_ROWS } from "./settingsDefaults";
import { useSaveSequence } from "./useSaveSequence";

/** The answer must carry every switch as a flag; anything else is not drawn as if it were settings. */
export function isAppSettings(value: unknown): value is AppSettings {
  if (typeof value !== "object" || value === null) return false;
  const { notifications, automation } = value as Partial<Record<keyof AppSettings, unknown>>;
  const flags = (group: unknown, keys: readonly string[]) =>
    typeof group === "object" && group !== null && keys.every((key) => typeof (group as Record<string, unknown>)[key] === "boolean");
  return (
    flags(notifications, NOTIFICATION_ROWS.map((row) => row.key)) && flags(automation, AUTOMATION_ROWS.map((row) => row.key))
  );
}

function sameSettings(a: AppSettings, b: AppSettings): boolean {
  return (
    NOTIFICATION_ROWS.every(({ key }) => a.notifications[key] === b.notifications[key]) &&
    AUTOMATION_ROWS.every(({ key }) => a.automation[key] === b.automation[key])
  );
}

/** The switches as stored by the service, the changes made on the screen, and their save. */
export function useSettings() {
  const [settings, setSettings] = useState<AppSettings>(defaultSettings);
  // Set once a save went through: the switches on screen are then the stored ones, samples or not.
  const [storedSinceLoad, setStoredSinceLoad] = useState(false);
  const current = useRef(settings);
  current.current = settings;

  const { loading, showingSamples } = useServiceLoad({
    request: async () => {
      const answer: unknown = await settingsApi.get();
      if (!isAppSettings(answer)) throw new TypeError("The service did not answer the settings");
      return answer;
    },
    failureLog: "Failed to load settings:",
    fallback: defaultSettings,
    onData: (loaded) => {
      setSettings(loaded);
      setStoredSinceLoad(false);
    },
  });

  const sequence = useSaveSequence();

  const save = useCallback(() => {
    const sent = current.current;
    void sequence.save(
      async () => {
        const stored: unknown = await settingsApi.save(sent);
        if (!isAppSettings(stored)) throw new TypeError("The service did not answer the stored settings");
        setStoredSinceLoad(true);
        // A switch changed while the request ran stays as the user left it.
        setSettings((now) => (sameSettings(now, sent) ? stored : now));
      },
      (error) => {
        console.error("Failed to save settings:", error);
        return failureText(error);
      },
    );
  }, [sequence.save]);

  const setNotification = useCallback((key: keyof NotificationSettings, value: boolean) => {
    setSettings((now) => ({ ...now, notifications: { ...now.notifications, [key]: value } }));
  }, []);
  const setAutomation = useCallback((key: keyof AutomationSettings, value: boolean) => {
    setSettings((now) => ({ ...now, automation: { ...now.automation, [key]: value } }));
  }, []);

  return {
    settings,
    loading,
    showingSamples: showingSamples && !storedSinceLoad,
    saving: sequence.saving,
    saved: sequence.saved,
    saveFailure: sequence.failure,
    save,
    setNotification,
    setAutomation,
  };
}
