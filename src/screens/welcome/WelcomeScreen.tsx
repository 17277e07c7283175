import { ArrowRight } from "lucide-react";
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { Path } from "../../app/navigation";
import { Button } from "../../components/Button";
import { Logo } from "../../components/Logo";
import { fadeIn, growIn, riseIn } from "../shared/entrance";

/** The welcome screen moves on to the dashboard by itself after this long. */
export const WELCOME_FORWARD_MS = 3000;

export function WelcomeScreen() {
  const navigate = useNavigate();
  const toDashboard = () => navigate(Path.dashboard);

  useEffect(() => {
    const timer = setTimeout(() => navigate(Path.dashboard), WELCOME_FORWARD_MS);
    return () => clearTimeout(timer);
  }, [navigate]);

  return (
    <div className="flex min-h-[80vh] flex-col items-center justify-center p-4 text-center">
      <div {...growIn()}>
        <Logo />
      </div>
      <h1 {...riseIn(0.3, "text-3xl font-bold text-primary")}>
        Pelquin
      </h1>
      <p {...riseIn(0.5, "mt-2 max-w-md text-xl text-gray-600")}>
        Compress images and videos with ease
      </p>
      <div {...fadeIn(1, "mt-10")}>
        <Button
          variant="primary"
          size="lg"
          icon={<ArrowRight size={16} />}
          iconPosition="right"
          onClick={toDashboard}
        >
          Get Started
        </Button>
      </div>
    </div>
  );
}
